// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptWavPage.h"

#include "app/OptionControls.h"

namespace brevimo {

namespace {

// Auto and Custom carry -1 for bits, rate and channel, so Start's matching skips them; a preset's
// channel is the radio index, 0 Stereo and 1 Mono.
CPresetPage::Layout WavLayout() {
    // A stored bit depth outside the list, such as 12, is shown as "12 bits" between 8 and 16
    // through the "%1 bits" unit.
    return {"wavPage",
            "WAV Options",
            {{"Auto", 409, -1, -1, -1},
             {"11025 Hz, 8 bits, Mono (low quality, smaller file size)", 665, 8, 11025, 1},
             {"22050 Hz, 16 bits, Stereo (OK quality, small size)", 921, 16, 22050, 0},
             {"32000 Hz, 16 bits, Stereo (medium quality, normal size)", 1177, 16, 32000, 0},
             {"44100Hz, 16 bits, Stereo (high quality, large size)", 1433, 16, 44100, 0},
             {"Custom", 2457, -1, -1, -1}},
            {6000, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000},
            "&Bits:",
            "%1 bits",
            {{"8 bits", 8}, {"16 bits", 16}, {"24 bits", 24}, {"32 bits", 32}, {kSameAsOriginal, 0}},
            {"&Stereo", "&Mono", "Same as &original file"},
            {"stereoRadio", "monoRadio", "sameChannelsRadio"}};
}

}  // namespace

COptWavPage::COptWavPage(IWindowShell& shell, const PresetPageValues& values, QWidget* parent)
    : CPresetPage(shell, WavLayout(), values, parent) {
    // WAV adds no tag section, so m_tags stays null and Start and Validate leave the tags alone.
    Start();
}

}  // namespace brevimo
