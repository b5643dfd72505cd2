// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the decode layer: one decoder per channel, turning one file into interleaved PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/TagRecord.h"

namespace brevimo::bass::detail {

struct PcmFormat {
    int rate = 0;
    int channels = 0;
    // 8 (unsigned) or 16 (signed, little-endian); a native decoder also 24 or 32 (signed,
    // sign-extended in 4 bytes) and 32 with isFloat.
    int bits = 16;
    bool isFloat = false;
    uint64_t channelMask = 0;  // WAVE speaker mask, 0 when the file names none
    int sourceBits = 0;        // of the file, 0 for a lossy format
    uint64_t lengthBytes = 0;  // 0 when not known
    int64_t dataStart = -1;    // file offset of the first audio data, -1 when not known
    uint32_t type = 0;         // BASS_CTYPE_*

    int SampleBytes() const { return bits == 8 ? 1 : bits == 16 ? 2 : 4; }
    int FrameBytes() const { return channels * SampleBytes(); }
};

class Decoder {
public:
    virtual ~Decoder() = default;
    // Up to `bytes` bytes of whole frames (bytes is a multiple of the frame size); 0 at the end,
    // -1 on an error that ends the stream.
    virtual long Read(uint8_t* out, size_t bytes) = 0;
    // Sets the SoundFont of a MIDI decoder before it starts rendering.
    virtual bool SetFont(const std::string& /*path*/) { return false; }
    // Before the first Read: the next Read starts at PCM frame `frame` exactly; false (nothing
    // changed) where the decoder cannot.
    virtual bool Seek(uint64_t /*frame*/) { return false; }
    const PcmFormat& Format() const { return m_format; }

protected:
    PcmFormat m_format;
};

// Each returns null when the file is not of its format or cannot be opened.
// layer is that of the first frame header; dataStart the offset of that frame.
std::unique_ptr<Decoder> OpenMpegDecoder(const std::string& path, int64_t dataStart, int layer);
// native: the file's own width instead of 8 or 16 bits.
std::unique_ptr<Decoder> OpenSndfileDecoder(const std::string& path, bool native);
std::unique_ptr<Decoder> OpenVorbisDecoder(const std::string& path);
std::unique_ptr<Decoder> OpenModuleDecoder(const std::string& path, int rate);
// font is the SoundFont's path, empty for none (the stream is then silent).
std::unique_ptr<Decoder> OpenMidiDecoder(const std::string& path, int rate,
                                         const std::string& font);

// The text tags of a file through TagLib (see TAGS_Read); false when it has none.
bool ReadTags(const std::string& path, TagRecord& tags);

}  // namespace brevimo::bass::detail
