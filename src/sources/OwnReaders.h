// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV, AIFF and AU readers of our own: each parses its header in Open and leaves its decode
// state behind one reader class, whose facts are stated once from what the header said.
//   WAV: RIFF/WAVE, the last resort for .wav files that the libraries refuse. 8-bit unsigned PCM
//        for 8-bit integer files, 16-bit otherwise.
//   AIFF: AIFF and AIFF-C, the last resort for .aif/.aiff/.aifc/.afc. 8-bit unsigned PCM for
//        integer data of 8 bits or less and "raw " data, 16-bit otherwise; of more than two
//        channels, the AIFF left/right pair.
//   Both also deliver every channel of their frame formats, and 24/32-bit integer and float in
//   their own width, when asked.
//   AU: Sun/NeXT .au/.snd, tried first for those extensions: both byte orders, linear PCM, float,
//        G.711 and G.721/G.723 ADPCM, mono and stereo. Always 16-bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "sources/AudioSource.h"

namespace brevimo {

struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};
using ReaderFilePtr = std::unique_ptr<FILE, FileClose>;

// Opens path for binary reading and reads its first headerBytes into header. Only regular files
// are taken: a folder or a device would read as garbage or block. Returns null on refusal or
// when the file is shorter than the header; otherwise size is the file's byte count.
ReaderFilePtr OpenRegularFile(const std::string& path, uint8_t* header, size_t headerBytes,
                              uint64_t& size);

// The decode state of one open file.
struct CReaderState {
    virtual ~CReaderState() = default;
    // One chunk into the planes of block; the frames delivered, below 1 at the end.
    virtual int Read(PcmBlock& block) = 0;

    ReaderFilePtr file;
    uint64_t position = 0;  // in the reader's progress unit
};

class COwnReader : public CAudioSource {
public:
    void Close() override;

protected:
    // What a header parse found, in the terms every reader reports.
    struct HeaderFacts {
        uint64_t length = 0;        // the progress unit's end (bytes)
        uint64_t frames = 0;        // the stream's length in sample frames
        uint64_t bitrateBytes = 0;  // the bytes the bit rate is measured over
        uint64_t bitsPerFrame = 0;  // stored bits per frame: the bit rate of a file under 1 s
        std::optional<uint64_t> bitrateKbps;  // where the format knows it better
        int sampleRate = 0;
        int channels = 0;
        int outputChannels = 0;
        int bitsPerSample = 0;  // delivered
        bool holdsSampleBytes = false;
        // The file's own samples where they are wider than the delivery above, and the
        // speakers the file names (0: none).
        SampleFormat native = SampleFormat::kS16;
        uint64_t channelMask = 0;
        bool everyChannel = false;  // the decoder can deliver every channel, not only two
    };
    // Takes over the state of a successful parse and states its facts; returns 1, Open's success.
    int Opened(std::unique_ptr<CReaderState> state, const HeaderFacts& facts);
    int ReadChunk(PcmBlock& block) override;

private:
    std::unique_ptr<CReaderState> m_state;
};

class CWavReader final : public COwnReader {
public:
    int Open(const std::string& path, int renderRate) override;
};

class CAiffReader final : public COwnReader {
public:
    int Open(const std::string& path, int renderRate) override;
};

class CAuReader final : public COwnReader {
public:
    int Open(const std::string& path, int renderRate) override;
};

}  // namespace brevimo
