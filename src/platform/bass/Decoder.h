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
    int bits = 16;             // 8 (unsigned) or 16 (signed, little-endian)
    int sourceBits = 0;        // of the file, 0 for a lossy format
    uint64_t lengthBytes = 0;  // 0 when not known
    int64_t dataStart = -1;    // file offset of the first audio data, -1 when not known
    uint32_t type = 0;         // BASS_CTYPE_*

    int FrameBytes() const { return channels * (bits / 8); }
};

class Decoder {
public:
    virtual ~Decoder() = default;
    // Up to `bytes` bytes of whole frames (bytes is a multiple of the frame size); 0 at the end,
    // -1 on an error that ends the stream.
    virtual long Read(uint8_t* out, size_t bytes) = 0;
    // Sets the SoundFont of a MIDI decoder before it starts rendering.
    virtual bool SetFont(const std::string& /*path*/) { return false; }
    const PcmFormat& Format() const { return m_format; }

protected:
    PcmFormat m_format;
};

// Each returns null when the file is not of its format or cannot be opened.
// layer is that of the first frame header; dataStart the offset of that frame.
std::unique_ptr<Decoder> OpenMpegDecoder(const std::string& path, int64_t dataStart, int layer);
std::unique_ptr<Decoder> OpenSndfileDecoder(const std::string& path);
std::unique_ptr<Decoder> OpenVorbisDecoder(const std::string& path);
std::unique_ptr<Decoder> OpenModuleDecoder(const std::string& path, int rate);
// font is the SoundFont's path, empty for none (the stream is then silent).
std::unique_ptr<Decoder> OpenMidiDecoder(const std::string& path, int rate,
                                         const std::string& font);

// The text tags of a file through TagLib (see TAGS_Read); false when it has none.
bool ReadTags(const std::string& path, TagRecord& tags);

}  // namespace brevimo::bass::detail
