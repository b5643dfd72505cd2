// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/WmaFormats.h"

#include <cctype>

#include "platform/wmrt/WmaRuntime.h"

namespace brevimo {

// Finds the insertion point as the first entry at a higher rate, or at the same rate with a bit
// rate at least as high. Inserting (44100, 96000) into (44100, 64000), (44100, 128000) stops at
// 128000 and goes between the two.
void InsertWmaFormat(WmaFormatList& list, const WmaFormat& format) {
    auto at = list.begin();
    for (; at != list.end(); ++at) {
        if (at->sampleRate > format.sampleRate ||
            (at->sampleRate == format.sampleRate && at->bitrate >= format.bitrate))
            break;
    }
    // Entries with the same rate and bit rate sit together from the insertion point on, so only
    // that run needs the channel check.
    for (auto it = at;
         it != list.end() && it->sampleRate == format.sampleRate && it->bitrate == format.bitrate;
         ++it)
        if (it->channels == format.channels) return;
    list.insert(at, format);
}

bool BuildWmaFormatList(WmaFormatList& list) {
    list.clear();
    // The list stays empty when the runtime is not loaded.
    if (!wmrt::IsWmaRuntimeLoaded()) return false;
    for (const wmrt::CodecFormat& f : wmrt::CodecFormats()) {
        std::string upper = f.description;
        // Upper-casing makes the "(A/V)" check ignore letter case.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find("(A/V)") != std::string::npos) continue;
        if (f.channels < 1 || f.channels > 2) continue;
        InsertWmaFormat(list, {f.description, f.sampleRate, f.channels, f.bitrate});
    }
    return true;
}

const WmaFormat* FindWmaFormat(const WmaFormatList& list, int sampleRate, int bitrate,
                               int channels) {
    const WmaFormat* lowerAtRate = nullptr;  // the last entry at the rate below the bit rate
    const WmaFormat* below = nullptr;        // the last entry at a lower rate
    // One pass is enough because the list is ascending by rate, then bit rate.
    for (const WmaFormat& f : list) {
        if (f.channels != channels) continue;
        if (f.sampleRate < sampleRate) {
            below = &f;
            continue;
        }
        if (f.sampleRate > sampleRate) {
            // Past the requested rate: its lower bit rates are all it had, or it had none.
            if (lowerAtRate) return lowerAtRate;
            return &f;
        }
        if (f.bitrate == bitrate) return &f;
        if (f.bitrate > bitrate) {
            // A tie goes to the higher bit rate: for 96000 between 80000 and 112000, both are
            // 16000 away, so 112000 is chosen.
            if (lowerAtRate && bitrate - lowerAtRate->bitrate < f.bitrate - bitrate)
                return lowerAtRate;
            return &f;
        }
        lowerAtRate = &f;
    }
    // Reached only when no entry has a higher rate.
    return lowerAtRate ? lowerAtRate : below;
}

const WmaFormat* SelectWmaFormat(const WmaOptions& s, const WmaFormatList& list,
                                 const WmaSourceFacts& src) {
    if (!s.AutoDestWMAEncodingParam)
        return FindWmaFormat(list, s.WMASampleRate, s.WMABitRate, s.WMAChannels);
    // A 32000 Hz stereo source asks for 2 × 32000 = 64000 bit/s; exactly 22050 Hz already takes
    // 32000 per channel.
    const int perChannel = src.sampleRate < 22050 ? 16000 : src.sampleRate < 44100 ? 32000 : 64000;
    return FindWmaFormat(list, src.sampleRate, src.channels * perChannel, src.channels);
}

}  // namespace brevimo
