// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptOggPage.h"

#include <QVBoxLayout>
#include <algorithm>

#include "app/OptionControls.h"

namespace brevimo {

namespace {

// Unlike the MP3 layout there is no Joint Stereo, so the last preset field 1 means Mono here, and
// the bit rate list runs up to 480 kbps.
CPresetPage::Layout OggLayout() {
    return {"oggPage",
            "OGG Options",
            {{"Auto", kAutoItem, -1, -1, -1},
             {"11025 Hz, 16 kbps, Mono (low quality, smaller size)", 776, 16, 11025, 1},
             {"22050 Hz, 32 kbps, Stereo (OK quality, small size)", 792, 32, 22050, 0},
             {"32000 Hz, 96 kbps, Stereo (medium quality, normal size)", 808, 96, 32000, 0},
             {"44100Hz, 128 kbps, Stereo (close to CD-quality, large size)", 824, 128, 44100, 0},
             {"Custom", 840, -1, -1, -1}},
            kMp3PageRates,
            "&Bit Rate:",
            "%1 kbps",
            KbpsItems({8,   16,  24,  32,  40,  48,  56,  64,  80,  96,
                       112, 128, 144, 160, 192, 224, 256, 320, 400, 480}),
            {"&Stereo", "&Mono", "Same as &original file"},
            {"stereoRadio", "monoRadio", "sameChannelsRadio"}};
}

// Nominal bit rates the Vorbis encoder accepts, by sample rate: stereo and mono bounds, kbit/s.
struct OggBounds {
    // Both sample rates a row covers; a row meant for one rate repeats it.
    int rates[2];
    int stereoMin, stereoMax, monoMin, monoMax;
};
// Example: 22050 or 24000 Hz allows 32 to 160 kbps in stereo and 16 to 80 in mono.
constexpr OggBounds kOggBounds[] = {
    {{8000, 8000}, 16, 80, 8, 40},      {{11025, 12000}, 16, 96, 16, 48},
    {{16000, 16000}, 24, 160, 16, 80},  {{22050, 24000}, 32, 160, 16, 80},
    {{32000, 32000}, 40, 320, 32, 160}, {{44100, 48000}, 48, 480, 32, 224},
};

}  // namespace

COptOggPage::COptOggPage(IWindowShell& shell, const PresetPageValues& values, QWidget* parent)
    : CPresetPage(shell, OggLayout(), values, parent) {
    m_tags = new CTagSection(shell, false, this);
    m_layout->addWidget(m_tags);
    Start();
}

// Clamping applies only to Stereo (0) and Mono (1); a zero rate or bit rate, Same as original
// file, or a rate no row names leaves the bit rate alone. The first matching row decides: 11025 Hz
// mono at 96 kbps becomes 48, and 8000 Hz stereo at 8 kbps becomes 16.
void COptOggPage::Bound() {
    if (m_rate == 0 || m_second == 0 || (m_channel != 0 && m_channel != 1)) return;
    for (const OggBounds& b : kOggBounds) {
        if (m_rate != b.rates[0] && m_rate != b.rates[1]) continue;
        const bool mono = m_channel == 1;
        const int clamped =
            std::clamp(m_second, mono ? b.monoMin : b.stereoMin, mono ? b.monoMax : b.stereoMax);
        if (clamped != m_second) SelectSecond(clamped);
        return;
    }
}

}  // namespace brevimo
