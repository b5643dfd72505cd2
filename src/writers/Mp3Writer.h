// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 output: libmp3lame in constant bit rate, with an optional ID3v2 block before the audio and
// an optional 128-byte ID3v1 block after it. The audio starts with the encoder's info frame
// (the encoder delay and end padding players cut for gapless play) unless it is turned off. Also
// the choice of encoder parameters from the MP3 settings and the open source.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "settings/Settings.h"

struct lame_global_struct;

namespace brevimo {

class CMp3Writer {
public:
    static constexpr int kOutBufferBytes = 16384;

    CMp3Writer() = default;
    CMp3Writer(const CMp3Writer&) = delete;
    CMp3Writer& operator=(const CMp3Writer&) = delete;
    virtual ~CMp3Writer();

    // Closes what is open, creates the file and the encoder. On failure nothing stays open and
    // a regular file this call truncated is removed.
    bool Open(const std::string& path);

    // Before Start. Out-of-range values are brought into range as the encoder needs them.
    void SetBitrate(int kbps);  // 8..320
    void SetInSampleRate(int hz);
    void SetOutSampleRate(int hz);
    void SetChannels(int channels);  // 1..2
    void SetChannelMode(int mode);   // 0 stereo, 1 joint, 3 mono; others stereo

    // Whether the audio starts with the info frame ("Info" with the LAME tag); on by default.
    // Without it the frames are the bare audio, longer than the source by the encoder's delay
    // and padding.
    void SetInfoFrame(bool on) { m_infoFrame = on; }
    // After Close: whether the file holds the info frame. The encoder leaves it out where it
    // does not fit in one frame (the lowest bit rates at 22.05 kHz and below).
    bool WroteInfoFrame() const { return m_wroteInfoFrame; }

    // A 128-byte block starting "TAG", appended at Close; false (and no block) otherwise.
    bool SetId3v1Block(const uint8_t* bytes);
    // A complete ID3v2 block (header "ID3" included), written first by Start; false (and no
    // block) when it is not one.
    bool SetId3v2Block(const uint8_t* bytes, size_t size);

    // Initialises the encoder (constant bit rate) and writes the ID3v2 block.
    bool Start();
    // count frames of 16-bit samples; right is ignored for one channel.
    bool Write(const int16_t* left, const int16_t* right, int count);
    // Flushes the encoder, appends the ID3v1 block, rewrites the info frame with the final
    // counts and closes; false when anything of the file
    // could not be written. Safe twice and on a writer never opened.
    bool Close();

private:
    bool WriteBytes(const uint8_t* data, size_t size);
    void RewriteInfoFrame();

    std::string m_path;
    std::FILE* m_file = nullptr;
    lame_global_struct* m_encoder = nullptr;
    bool m_started = false;
    bool m_failed = false;
    bool m_infoFrame = true;
    bool m_wroteInfoFrame = false;
    long m_audioStart = 0;  // where the first frame (the info frame) begins in the file
    int m_channels = 1;
    std::array<uint8_t, kOutBufferBytes> m_outBuffer{};
    std::vector<uint8_t> m_id3v1Block;
    std::vector<uint8_t> m_id3v2Block;
};

// The standard layer III bit rates (MPEG-1 and MPEG-2 merged), kbit/s.
inline constexpr std::array<int, 18> kMp3Bitrates = {8,  16,  24,  32,  40,  48,  56,  64,  80,
                                                     96, 112, 128, 144, 160, 192, 224, 256, 320};

// Snaps a requested bit rate (> 0) to the list: the nearest entry, the lower one on a tie.
int SnapMp3Bitrate(int kbps);
// Keeps a bit rate within what the output rate's MPEG version can carry.
int LimitMp3Bitrate(int kbps, int outRate);

// What the encoder is told for one file; an empty value stays at the library's default.
struct Mp3EncoderParams {
    int inRate = 0;
    int channels = 0;  // handed to the encoder; 1 with a selected channel of a stereo source
    std::optional<int> mode;
    std::optional<int> outRate;
    std::optional<int> bitrate;  // kbit/s
};

// The facts of the open source the choice depends on.
struct Mp3SourceFacts {
    int typeCode = 0;
    int sampleRate = 0;
    int channels = 0;     // channels Read delivers
    int channelMode = 4;  // of MPEG input
    int bitrate = 0;      // kbit/s, of MP3 and Ogg input
    int monoType = 0;     // the run's MonoType: 1 or 2 delivers one channel of a stereo source
};

Mp3EncoderParams SelectMp3Encoding(const Mp3Options& options, const Mp3SourceFacts& source);

}  // namespace brevimo
