// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of AAC outputs by tools other than the writers: FFmpeg's decoder (through the ffmpeg
// tool), a box walk of MP4 files done here, an MP4 presentation through libfaad, an ADTS frame
// walk, and music-like input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevimo::test {

// Tones, a slow sweep and noise, interleaved; deterministic.
std::vector<int16_t> MusicLike(int channels, int frames, int rate);

// What the ffmpeg tool decodes from an AAC or MP4 file, interleaved, rounded to 16 bits.
std::vector<int16_t> DecodeAac(const std::string& path);

// Correlation coefficient of `decoded` against `reference` at the decoder lag (in frames, up
// to 4096) that matches best; the lag found goes to *lag.
double AlignedCorrelation(const std::vector<int16_t>& reference,
                          const std::vector<int16_t>& decoded, int channels, int* lag = nullptr);

// The payload of the first box at a slash-separated path ("moov/trak/mdia/minf/stbl/stts");
// empty when there is none. Full-box headers are part of the payload.
std::string Mp4Box(const std::string& file, const std::string& path);
// (count, value) entries of a stts or ctts payload.
std::vector<std::pair<uint32_t, uint32_t>> Mp4TableEntries(const std::string& payload);

// An MP4 file's audio as a player that follows the file format presents it, read apart from
// FFmpeg: the sample table walked here, every sample decoded by libfaad, the track's edit list
// applied (presentation starts media_time into the media and lasts the segment's duration).
struct Mp4Presentation {
    bool ok = false;
    int rate = 0, channels = 0;
    uint64_t mediaTime = 0;        // the edit's start, in the track's samples
    uint64_t segmentSamples = 0;   // the edit's duration, in the track's samples
    uint64_t mediaSamples = 0;     // the sum of the sample durations
    std::vector<int16_t> samples;  // interleaved
};
// ok is false when the file has no single audio track with one edit, its composition offsets
// differ from sample to sample, or a sample does not decode (libfaad knows no 7350 Hz); rate
// and channels are the stream's own even then.
Mp4Presentation PresentMp4(const std::string& path);

// One ADTS frame's header fields.
struct AdtsFrame {
    int id = 0;  // 0 MPEG-4, 1 MPEG-2
    int profile = 0;
    int rateIndex = 0;
    int channels = 0;
    int length = 0;
};
// Walks the frames of an ADTS stream; empty when the bytes are not a clean frame sequence.
std::vector<AdtsFrame> AdtsFrames(const std::string& bytes);

}  // namespace brevimo::test
