// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptPresetPage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/OptionControls.h"

namespace brevimo {

// Builds only the Encoding Parameters group; the Sound section, the values and the handlers come
// from Start(), which the subclass calls after adding its own controls.
CPresetPage::CPresetPage(IWindowShell& shell, const Layout& layout, const PresetPageValues& values,
                         QWidget* parent)
    : COptPage(shell, layout.name, layout.caption, parent),
      m_values(values),
      m_encodingLayout(layout) {
    m_encoding = new QGroupBox("Encoding Parameters", this);
    auto* grid = new QGridLayout(m_encoding);
    auto* presetsLabel = new QLabel("&Encoding Options:", m_encoding);
    m_presets = new QComboBox(m_encoding);
    m_presets->setObjectName("presetList");
    presetsLabel->setBuddy(m_presets);
    // The list's indexes match m_encodingLayout.presets, which Start and PresetPicked rely on.
    for (const EncodingPreset& p : layout.presets) AddItem(m_presets, p.text, p.value);
    grid->addWidget(presetsLabel, 0, 0);
    grid->addWidget(m_presets, 0, 1, 1, 3);

    auto* ratesLabel = new QLabel("Sample &Frequency:", m_encoding);
    m_rates = new QComboBox(m_encoding);
    m_rates->setObjectName("sampleRateList");
    ratesLabel->setBuddy(m_rates);
    for (int hz : layout.rates) AddItem(m_rates, QString("%1 Hz").arg(hz), hz);
    AddItem(m_rates, kSameAsOriginal, 0);
    auto* secondLabel = new QLabel(layout.secondLabel, m_encoding);
    m_seconds = new QComboBox(m_encoding);
    m_seconds->setObjectName(layout.name == std::string("wavPage") ? "bitsList" : "bitRateList");
    secondLabel->setBuddy(m_seconds);
    for (const auto& [text, value] : layout.seconds) AddItem(m_seconds, text, value);
    grid->addWidget(ratesLabel, 1, 0);
    grid->addWidget(m_rates, 1, 1);
    grid->addWidget(secondLabel, 1, 2);
    grid->addWidget(m_seconds, 1, 3);

    grid->addWidget(new QLabel("Channels:", m_encoding), 2, 0);
    auto* radios = new QHBoxLayout;
    m_channels = AddRadios(m_encoding, radios, layout.channelTexts, layout.channelNames);
    radios->addStretch();
    grid->addLayout(radios, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    m_layout->addWidget(m_encoding);
}

void CPresetPage::Start() {
    m_sound = new CSoundSection(this);
    m_layout->addWidget(m_sound);
    m_layout->addStretch();

    const PresetPageValues& v = m_values;
    if (m_tags) m_tags->Load(v.tags);
    m_sound->Load(v.sound);
    // A stored value missing from the list is inserted with its own text and selected, so it
    // survives: 44000 lands as "44000 Hz" just before 44100.
    SelectOrAddValue(m_rates, v.sampleRate, "%1 Hz");
    SelectOrAddValue(m_seconds, v.second, m_encodingLayout.secondUnit);
    Check(m_channels, v.channel);
    // The shown values are recorded before any handler is connected, and the handlers ignore a
    // change that leaves them equal.
    m_rate = SelectedValue(m_rates);
    m_second = SelectedValue(m_seconds);
    m_channel = v.channel;

    // Auto, else the preset that sets exactly these values, else Custom.
    int preset = m_presets->count() - 1;
    if (v.autoOn) {
        preset = 0;
    } else {
        // Auto (index 0) and Custom (last) set nothing and are skipped; the first preset matching
        // all three values wins, so in the WAV list 16 bits, 22050 Hz and channel 0 give index 2.
        for (int i = 1; i + 1 < static_cast<int>(m_encodingLayout.presets.size()); ++i) {
            const EncodingPreset& p = m_encodingLayout.presets[static_cast<size_t>(i)];
            if (p.second == v.second && p.rate == v.sampleRate && p.channel == v.channel) {
                preset = i;
                break;
            }
        }
    }
    // Set before the connect below, so PresetPicked does not run for the initial choice.
    m_presets->setCurrentIndex(preset);
    SetEncodingEnabled(!v.autoOn);

    connect(m_presets, &QComboBox::currentIndexChanged, this, &CPresetPage::PresetPicked);
    // A value picked in a list: kept as shown, then the page's rule, then Custom.
    auto follow = [this](QComboBox* box, int& shown, void (CPresetPage::*picked)()) {
        // shown refers to the member counter itself, such as m_rate; a real change runs the
        // subclass rule, then moves the list to Custom.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, &shown, picked] {
            const int value = SelectedValue(box);
            if (value == shown) return;
            shown = value;
            (this->*picked)();
            SetCustom();
        });
    };
    follow(m_rates, m_rate, &CPresetPage::RatePicked);
    follow(m_seconds, m_second, &CPresetPage::SecondPicked);
    // idClicked comes only from clicks, so Check() in code never reaches here; re-clicking the
    // checked radio is ignored.
    connect(m_channels, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == m_channel) return;
        m_channel = id;
        ChannelPicked();
        SetCustom();
    });
}

void CPresetPage::PresetPicked(int index) {
    if (index < 0) return;
    const EncodingPreset& p = m_encodingLayout.presets[static_cast<size_t>(index)];
    // Auto greys the values but keeps them, and Validate still stores them.
    if (index == 0) {
        SetEncodingEnabled(false);
        return;
    }
    // Custom, whose rate is -1, only unlocks the controls and keeps what they show.
    SetEncodingEnabled(true);
    if (p.rate < 0) return;  // Custom
    // Selected with the boxes' signals blocked, so the follow handlers neither run the subclass
    // rules nor switch the list to Custom.
    SelectSecond(p.second);
    SelectRate(p.rate);
    Check(m_channels, p.channel);
    m_channel = p.channel;
}

void CPresetPage::SelectSecond(int value) {
    const QSignalBlocker quiet(m_seconds);
    // An unlisted value leaves the current item, and m_second is read back from the box so it
    // matches what is shown.
    SelectValue(m_seconds, value);
    m_second = SelectedValue(m_seconds);
}

void CPresetPage::SelectRate(int value) {
    const QSignalBlocker quiet(m_rates);
    SelectValue(m_rates, value);
    m_rate = SelectedValue(m_rates);
}

void CPresetPage::SetCustom() {
    // Blocked so PresetPicked does not run for Custom.
    const QSignalBlocker quiet(m_presets);
    m_presets->setCurrentIndex(m_presets->count() - 1);
}

void CPresetPage::SetEncodingEnabled(bool on) {
    m_rates->setEnabled(on);
    m_seconds->setEnabled(on);
    for (QAbstractButton* b : m_channels->buttons()) b->setEnabled(on);
}

bool CPresetPage::Validate() {
    // A refused coefficient returns before the encoding values are taken, and the sheet stays on
    // this page.
    if (!m_sound->Take(m_shell, m_values.sound)) return false;
    m_values.autoOn = m_presets->currentIndex() == 0 ? 1 : 0;
    m_values.sampleRate = SelectedValue(m_rates);
    m_values.second = SelectedValue(m_seconds);
    // checkedId() is -1 when the stored channel had no radio; the stored channel then stays.
    if (m_channels->checkedId() >= 0) m_values.channel = m_channels->checkedId();
    if (m_tags) m_tags->Take(m_values.tags);
    return true;
}

}  // namespace brevimo
