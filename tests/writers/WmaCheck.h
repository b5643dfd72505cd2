// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reads WMA files back through readers independent of the writer's code: FFmpeg's ASF demuxer
// and WMA decoder (facts, tags and audio) and TagLib's ASF reader (header attributes with their
// types).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brevimo::test {

struct WmaFile {
    bool ok = false;
    std::string codec;
    int rate = 0;
    int channels = 0;
    int64_t bitrate = 0;     // of the stream, as the header states it
    double payloadKbps = 0;  // the compressed packets' bytes over the duration they cover
    double seconds = 0;
    bool packets = false;                     // any audio packet at all
    std::map<std::string, std::string> tags;  // FFmpeg's names: title, artist, track ...
    std::vector<float> samples;               // interleaved, as the ffmpeg tool decodes them
};
WmaFile ReadWma(const std::string& path);

struct AsfAttribute {
    bool number = false;  // a 32-bit number rather than a text
    std::string text;
    unsigned value = 0;
};
// Every header attribute by name, as TagLib's ASF reader sees it: the content description's
// fields under "Title", "Author", "Copyright", "Description" (when not empty) and the rest by
// their own names.
std::map<std::string, AsfAttribute> AsfAttributes(const std::string& path);

// Largest normalised correlation of `decoded` against `reference` (both interleaved with
// `channels` channels) over decoder lags of up to `maxLag` frames either way; the lag found goes
// to *lagFound.
double AlignedCorrelation(const std::vector<float>& reference, const std::vector<float>& decoded,
                          int channels, int maxLag = 6000, int* lagFound = nullptr);

// The test tones (see Tones) at `rate` as floats, in `channels` channels. With `pick` 0 or 1 every
// channel carries that tone alone; otherwise two channels carry one tone each and one channel
// their mean.
std::vector<float> ToneReference(int channels, int frames, int rate, int pick = -1);

}  // namespace brevimo::test
