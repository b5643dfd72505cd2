// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the MP3, WAV and OGG pages share: a presets list, sample rate, bit rate (or bits) and
// channel radios, a tag section where the format has tags, and the Sound section.
#pragma once

#include <utility>
#include <vector>

#include "app/OptPage.h"

namespace brevimo {

// The value the Auto entry of the MP3 and OGG presets carries.
inline constexpr int kAutoItem = 392;
// The sample rates of the MP3 and OGG pages.
inline const std::vector<int> kMp3PageRates = {8000,  11025, 12000, 16000, 22050,
                                               24000, 32000, 44100, 48000};

// One entry of a presets list: the value it carries and what it sets; -1 where it sets nothing
// (Auto and Custom).
struct EncodingPreset {
    const char* text;
    int value;
    int second;  // kbit/s or bits
    int rate;
    int channel;  // radio index
};

// MP3, WAV and OGG: presets, sample rate, bit rate (or bits), channels; the rules between them
// are the subclasses'.
class CPresetPage : public COptPage {
    Q_OBJECT
public:
    struct Layout {
        const char* name;
        const char* caption;
        std::vector<EncodingPreset> presets;  // Auto first, Custom last
        std::vector<int> rates;               // Hz
        const char* secondLabel;
        const char* secondUnit;  // the text of a value that `seconds` does not offer
        std::vector<std::pair<QString, int>> seconds;
        std::vector<const char*> channelTexts, channelNames;
    };
    CPresetPage(IWindowShell& shell, const Layout& layout, const PresetPageValues& values,
                QWidget* parent);
    bool Validate() override;
    const PresetPageValues& Values() const { return m_values; }

protected:
    // Rules run after the user picked a value; the current values are already updated.
    virtual void RatePicked() {}
    virtual void SecondPicked() {}
    virtual void ChannelPicked() {}
    void SelectSecond(int value);
    void SelectRate(int value);
    // Call at the end of a subclass constructor: fills the controls and connects the handlers.
    void Start();

    PresetPageValues m_values;
    int m_rate = 0, m_second = 0, m_channel = 0;  // what the controls show
    QGroupBox* m_encoding;
    CTagSection* m_tags = nullptr;
    CSoundSection* m_sound = nullptr;

private:
    void PresetPicked(int index);
    void SetCustom();
    void SetEncodingEnabled(bool on);
    Layout m_encodingLayout;
    QComboBox* m_presets;
    QComboBox* m_rates;
    QComboBox* m_seconds;
    QButtonGroup* m_channels;
};

}  // namespace brevimo
