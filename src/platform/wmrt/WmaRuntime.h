// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The WMA runtime: which codec formats it offers and a file writer that encodes PCM stamped with
// presentation times (100-ns units) and stores header attributes. The runtime converts the PCM's
// rate and channels to the format's itself (mono into both channels, stereo to (L+R)/2). A stream
// starts with one silent frame, which decoders give nothing out for, so that the first sample
// written is the first one heard. The codec library behind it stays inside this layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brevimo::wmrt {

// Binds the runtime once per process; false when this build's codec library lacks the WMA
// encoder or the ASF muxer. Safe to call from any thread.
bool LoadWmaRuntime();
bool IsWmaRuntimeLoaded();

// Test seam: the encoder and muxer names the next load looks for (null restores the real ones),
// and forgetting a load so that the next LoadWmaRuntime tries again.
void SetRuntimeNamesForTesting(const char* encoder, const char* muxer);
void UnloadWmaRuntimeForTesting();

struct CodecFormat {
    std::string description;  // "128 kbps, 44 kHz, stereo CBR"
    int sampleRate = 0;
    int channels = 0;
    int bitrate = 0;  // bit/s
};

// The runtime's own list of WMA codec formats, in its own order: each one the encoder accepts.
// Empty when the runtime is not loaded.
std::vector<CodecFormat> CodecFormats();

// One header attribute: a text, a 32-bit number, a flag or bytes (WM/Picture).
struct Attribute {
    enum class Type { kText, kNumber, kBool, kBytes };
    std::string name;  // "Title", "WM/TrackNumber" ...
    std::string text;  // UTF-8; for kBytes the value's bytes
    Type type = Type::kText;
    uint32_t number = 0;  // kNumber, kBool
};

struct PcmFormat {
    int sampleRate = 0;
    int bitsPerSample = 16;  // 16 signed or 8 unsigned
    int channels = 0;        // 1 or 2, interleaved
};

class CWmaFileWriter {
public:
    CWmaFileWriter();
    ~CWmaFileWriter();
    CWmaFileWriter(const CWmaFileWriter&) = delete;
    CWmaFileWriter& operator=(const CWmaFileWriter&) = delete;

    // Creates the file and the encoder for `format` fed with `pcm`; the attributes go into the
    // file's header (none at all when the list is empty). False, with nothing open, on failure.
    bool BeginWriting(const std::string& path, const CodecFormat& format, const PcmFormat& pcm,
                      const std::vector<Attribute>& attributes);
    // `frames` interleaved frames presented at `time` (100-ns units from the start). A time
    // later than where the previous sample ended is filled with silence; an earlier one than
    // the previous sample's is refused. False on any encoder or file error.
    bool WriteSample(int64_t time, const void* samples, int frames);
    // Drains the encoder and completes the file; false when any part of it was not written.
    bool EndWriting();
    // Drops everything without completing the file (the caller removes it).
    void Abort();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace brevimo::wmrt
