// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptWmaPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/OptionControls.h"

namespace brevimo {

// Tags and Sound are loaded at once; the format list stays empty until OnFirstShow.
COptWmaPage::COptWmaPage(IWindowShell& shell, const WmaPageValues& values, WmaOfferSource offers,
                         QWidget* parent)
    : COptPage(shell, "wmaPage", "WMA Options", parent),
      m_values(values),
      m_source(std::move(offers)) {
    auto* encoding = new QGroupBox("Encoding Parameters", this);
    auto* column = new QVBoxLayout(encoding);
    auto* label = new QLabel("&Encoding Options: (Sample Frequency, Bit Rate, Channels)", encoding);
    m_list = new QComboBox(encoding);
    m_list->setObjectName("wmaFormatList");
    m_list->setMinimumContentsLength(24);
    label->setBuddy(m_list);
    column->addWidget(label);
    column->addWidget(m_list);
    m_layout->addWidget(encoding);
    AddTagAndSoundSections(shell, this, m_layout, m_tags, m_sound);
    m_tags->Load(values.tags);
    m_sound->Load(values.sound);
}

void COptWmaPage::OnFirstShow() {
    // With no source the offers stay empty and the list holds only Auto.
    if (m_source) m_offers = m_source();
    AddItem(m_list, "Auto", -1);
    int selected = m_values.autoOn ? 0 : -1;
    for (size_t i = 0; i < m_offers.size(); ++i) {
        const WmaOffer& f = m_offers[i];
        // Offers under 1000 bit/s are left out; each listed item carries its index into m_offers,
        // so skipped entries do not shift the mapping Validate uses.
        if (f.bitRate < 1000) continue;
        AddItem(m_list,
                QString("%1 Hz, %2 kbps, %3")
                    .arg(f.sampleRate)
                    .arg(f.bitRate / 1000)
                    .arg(f.channels == 1 ? "Mono" : "Stereo"),
                static_cast<int>(i));
        // Rates are compared in whole kbps, so a stored 128000 matches an offer of 128016; the
        // first match wins, and only when Auto is off.
        if (selected < 0 && f.sampleRate == m_values.sampleRate &&
            f.bitRate / 1000 == m_values.bitRate / 1000 && f.channels == m_values.channels)
            selected = m_list->count() - 1;
    }
    // With no match and Auto off, index -1 leaves the list with no selection.
    m_list->setCurrentIndex(selected);
}

bool COptWmaPage::Validate() {
    if (!m_sound->Take(m_shell, m_values.sound)) return false;
    m_tags->Take(m_values.tags);
    // Auto carries -1, the same as no selection.
    const int item = SelectedValue(m_list, -1);
    // Nothing selected (the stored format is not offered here) counts as Auto.
    m_values.autoOn = item < 0 ? 1 : 0;
    if (item >= 0) {
        // The offer's exact numbers are stored, not the rounded kbps shown.
        const WmaOffer& f = m_offers[static_cast<size_t>(item)];
        m_values.sampleRate = f.sampleRate;
        m_values.bitRate = f.bitRate;
        m_values.channels = f.channels;
    }
    return true;
}

}  // namespace brevimo
