// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC output over libFLAC's stream encoder: a compression level, the STREAMINFO MD5 and sample
// count filled in when the stream ends, a seek table, Vorbis comments from the Tag record and
// padding so that the tags can be edited in place later. Takes blocks of any sample format.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/PcmBlock.h"
#include "base/TagRecord.h"
#include "settings/Settings.h"

namespace brevimo {

// The widest FLAC that the usual decoders read: 32-bit integer and float sources are stored
// at 24 bits.
inline constexpr int kMaxFlacBits = 24;
inline constexpr int kMaxFlacChannels = 8;
// Room left after the tags, as a tag editor expects to find it.
inline constexpr unsigned kFlacPaddingBytes = 8192;

class CFlacWriter {
public:
    CFlacWriter();
    CFlacWriter(const CFlacWriter&) = delete;
    CFlacWriter& operator=(const CFlacWriter&) = delete;
    virtual ~CFlacWriter();

    // Releases what is open and creates the file.
    bool Open(const std::string& path);
    // Rate, channels (1..8), bits per sample (4..24) and compression level (0..8).
    // `expectedFrames` places the seek points (one per 10 s); 0 leaves the table out.
    bool SetEncoding(int sampleRate, int channels, int bitsPerSample, int level,
                     uint64_t expectedFrames);
    // Vorbis comments as Ogg output writes them, and each picture as a PICTURE block; before
    // Start.
    void SetTags(const TagRecord& tags);
    // Writes the stream's header blocks. False when the encoder or the file refuses.
    bool Start();
    // A block of the configured channel count in any sample format: narrower samples are
    // widened exactly, 32-bit integers rounded and float samples rounded to the stream's width
    // (clipped to its range).
    bool Write(const PcmBlock& block);
    // Ends the stream (MD5, sample count, seek points, written back into the header), closes
    // the file; false when anything was lost or the close failed. Safe twice.
    bool Close();

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};

// Rate, channels and width of the stream: the source's in Auto (its width up to 24 bits),
// else the stored values, each 0 meaning the source's. `convertBits` is the width conditioning
// delivers, so that what the writer is handed is what the file holds: the source's while the
// file is as wide or wider (the writer widens exactly), else the file's (32-bit and float
// sources rounded to 24 bits, a narrower stored width as the converter narrows).
struct FlacEncoding {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    int convertBits = 0;
    bool asSource = true;
};
FlacEncoding SelectFlacEncoding(const FlacOptions& options, int sourceRate, int sourceChannels,
                                int sourceBits);

}  // namespace brevimo
