// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The WMA format list: the runtime's codec formats this program can use, in ascending sample
// rate and bit rate, and the choice of one for a requested rate, bit rate and channel count.
#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace brevimo {

struct WmaFormat {
    std::string description;  // as the runtime names it: "128 kbps, 44 kHz, stereo CBR"
    int sampleRate = 0;
    int channels = 0;
    int bitrate = 0;  // bit/s
};

using WmaFormatList = std::vector<WmaFormat>;

// Puts `format` in its place: ascending sample rate, then bit rate. A format equal in all three
// to one already listed is dropped; one that differs only in channels goes before its twin.
void InsertWmaFormat(WmaFormatList& list, const WmaFormat& format);

// Empties the list and fills it from the loaded runtime: formats packed for video ("(A/V)") and
// formats of more than two channels stay out. False when the runtime is not loaded.
bool BuildWmaFormatList(WmaFormatList& list);

// The format for a request, among those with exactly `channels` channels: the exact bit rate at
// the rate; else the next higher one unless the next lower is strictly closer; else the highest
// at the rate; at a rate the list lacks, the lowest bit rate at the next higher rate, or failing
// that the highest entry below. Null when no format has that channel count.
const WmaFormat* FindWmaFormat(const WmaFormatList& list, int sampleRate, int bitrate,
                               int channels);

// The facts of the open source the choice depends on.
struct WmaSourceFacts {
    int sampleRate = 0;
    int channels = 0;  // channels Read delivers
};

// The format for a file: Auto asks for the source's rate and channels at 16, 32 or 64 kbit/s a
// channel (below 22050 Hz, below 44100 Hz, above); otherwise for the stored ones. Null when the
// list has none of those channels.
const WmaFormat* SelectWmaFormat(const WmaOptions& options, const WmaFormatList& list,
                                 const WmaSourceFacts& source);

}  // namespace brevimo
