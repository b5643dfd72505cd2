// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reads Ogg Vorbis files back without the encoder's libraries: the pages and packets by a
// parser of our own, the audio and tags by FFmpeg's demuxer and its native Vorbis decoder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brevimo::test {

struct OggPage {
    uint8_t flags = 0;  // 1 continued packet, 2 first page, 4 last page
    int64_t granule = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    int packetsEnded = 0;  // packets whose last segment is on this page
};

// Pages and whole packets of the file's one logical stream; ok when every byte belonged to a
// well-formed page with a correct checksum.
struct OggLayout {
    bool ok = false;
    std::vector<OggPage> pages;
    std::vector<std::string> packets;
};
OggLayout ReadOggLayout(const std::string& path);

// The identification header (first packet).
struct VorbisIdentification {
    bool ok = false;
    int channels = 0, rate = 0;
    int32_t maximum = 0, nominal = 0, minimum = 0;
    int longBlock = 0;  // samples of a long block, the longest a packet spans
};
VorbisIdentification ParseIdentification(const std::string& packet);

// The comment header (second packet): "NAME=value" entries in file order.
std::vector<std::string> ParseComments(const std::string& packet);

// The file as FFmpeg decodes it: interleaved 16-bit samples and the stream's tags.
struct FfmpegAudio {
    bool ok = false;
    int rate = 0, channels = 0;
    std::vector<int16_t> samples;
    std::map<std::string, std::string> tags;  // keys as FFmpeg gives them (lower case)
};
FfmpegAudio DecodeOggWithFfmpeg(const std::string& path);

// Correlation coefficient of `decoded` with `reference` (both interleaved with `channels`
// channels) at the decoder lag, in frames, that matches best.
double AlignedCorrelation(const std::vector<int16_t>& reference,
                          const std::vector<int16_t>& decoded, int channels);

}  // namespace brevimo::test
