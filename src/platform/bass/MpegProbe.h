// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MPEG audio frame headers and ID3v2 blocks, read from raw file bytes: enough to tell whether a
// file is MPEG audio and where its first frame starts, without decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace brevimo::bass::detail {

struct MpegHeader {
    int version = 0;      // 1, 2, or 25 for 2.5
    int layer = 0;        // 1..3
    int bitrateKbps = 0;  // 0: free format
    int rate = 0;
    int channelMode = 0;  // 0 stereo, 1 joint, 2 dual, 3 mono
    int frameBytes = 0;   // 0 for free format
};

// The header of the four bytes at p, when they are a valid frame header.
std::optional<MpegHeader> ParseMpegHeader(const uint8_t* p);

// Total size of the ID3v2 block at the start of data (header, body and footer), or 0 when
// data does not start with a well-formed ID3v2 header. The size is the header's claim; the
// caller checks it against the file.
uint64_t Id3v2BlockSize(std::span<const uint8_t> data);

// Offset of the first of three consecutive, consistent frames. In an untagged file they must
// start the data: frames further into a file are never looked for, since sample data of another
// format (a tracker module's samples, a stream embedded in a container) can hold any chain of
// them. Behind an ID3v2 header (tagged) they are looked for in the first kMpegScanBytes, as
// taggers leave padding past a tag's stated size and some state a wrong size. fileSize, the
// bytes of the file from data's first byte on, lets a chain end exactly at the end of a short
// file. Empty when data is not MPEG audio.
inline constexpr size_t kMpegScanBytes = 64 * 1024;
std::optional<size_t> FindMpegStart(std::span<const uint8_t> data, uint64_t fileSize, bool tagged);

// True when data starts with the signature of a container or codec that is not MPEG audio, so
// that stray sync bits inside it are never taken for frames.
bool HasForeignSignature(std::span<const uint8_t> data);

}  // namespace brevimo::bass::detail
