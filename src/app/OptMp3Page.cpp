// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptMp3Page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/OptionControls.h"
#include "app/ShellUtils.h"
#include "app/WebEndpoints.h"
#include "widgets/LinkLabel.h"
#include "writers/Mp3Writer.h"

namespace brevimo {

namespace {

// Each preset row gives its label, a code, then the kbps, the Hz and an index into the channel
// radios listed below, so 2 picks Mono and 0 Joint Stereo; Auto and Custom leave those three at
// -1.
CPresetPage::Layout Mp3Layout() {
    return {
        "mp3Page",
        "MP3 Options",
        {{"Auto", kAutoItem, -1, -1, -1},
         {"11025 Hz, 16 kbps, Mono (low quality, smaller file size)", 648, 16, 11025, 2},
         {"22050 Hz, 32 kbps, Joint Stereo (OK quality, small size)", 904, 32, 22050, 0},
         {"32000 Hz, 96 kbps, Joint Stereo (medium quality, normal size)", 1160, 96, 32000, 0},
         {"44100Hz, 128 kbps, Joint Stereo (close to CD-quality, large size)", 1416, 128, 44100, 0},
         {"Custom", 2440, -1, -1, -1}},
        kMp3PageRates,
        "&Bit Rate:",
        "%1 kbps",
        KbpsItems(std::vector<int>(kMp3Bitrates.begin(), kMp3Bitrates.end())),
        {"&Joint Stereo", "&Stereo", "&Mono", "Same as &original file"},
        {"jointStereoRadio", "stereoRadio", "monoRadio", "sameChannelsRadio"}};
}

}  // namespace

COptMp3Page::COptMp3Page(IWindowShell& shell, const PresetPageValues& values, QWidget* parent)
    : CPresetPage(shell, Mp3Layout(), values, parent) {
    // The two links get a row of their own at grid row 3 of the encoding group, spanning four
    // columns; the cast holds only while m_encoding's layout is a QGridLayout.
    auto* links = new QHBoxLayout;
    auto* search = new CLinkLabel("Joint Stereo vs. Stereo", web::kJointStereoSearch, m_encoding);
    search->setObjectName("jointStereoLink");
    auto* lame =
        new CLinkLabel("The program uses LAME MP3 encoder.", web::kEncoderProject, m_encoding);
    lame->setObjectName("encoderLink");
    links->addWidget(search);
    links->addStretch();
    links->addWidget(lame);
    static_cast<QGridLayout*>(m_encoding->layout())->addLayout(links, 3, 0, 1, 4);
    // Both links hand their target to OpenHyperlink through the shell.
    for (CLinkLabel* link : {search, lame})
        connect(link, &CLinkLabel::activated, this,
                [this](const QString& target) { OpenHyperlink(m_shell, target.toStdString()); });

    m_tags = new CTagSection(shell, false, this);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel("Write ID3 tag as:", m_tags));
    // The ID3 version radios are inserted as row 1 of the tag section's own grid.
    m_version = AddRadios(m_tags, versionRow, {"ID3v&1", "ID3v&2", "I&D3v1 && ID3v2"},
                          {"id3v1Radio", "id3v2Radio", "id3v1v2Radio"});
    versionRow->addStretch();
    m_tags->Grid()->addLayout(versionRow, 1, 0, 1, 3);
    m_layout->addWidget(m_tags);
    Check(m_version, values.id3Version);
    // The version radios are disabled while the tag type is 2; this runs once for the loaded type
    // and again on each change the tag section reports through onTypeChanged.
    auto enableVersions = [this](int tagType) {
        for (QAbstractButton* b : m_version->buttons()) b->setEnabled(tagType != 2);
    };
    enableVersions(values.tags.tagType);
    m_tags->onTypeChanged = enableVersions;
    Start();
}

bool COptMp3Page::Validate() {
    if (!CPresetPage::Validate()) return false;
    // With no version radio checked, checkedId() is -1 and the stored id3Version stays.
    if (m_version->checkedId() >= 0) m_values.id3Version = m_version->checkedId();
    return true;
}

// Low bit rates cannot carry high sample rates and the other way round; the picked value wins
// and the other one moves just far enough.
void COptMp3Page::SecondPicked() {
    // Example: 16 kbps with 44100 Hz pulls the rate down to 24000; 192 kbps with 22050 Hz lifts it
    // to 32000; 48 kbps matches no rule and leaves the rate. A zero on either side changes
    // nothing.
    const int b = m_second;
    int r = m_rate;
    if (b == 0 || r == 0) return;
    if (b <= 24 && r > 24000)
        r = 24000;
    else if (b >= 80 && b <= 160 && r < 16000)
        r = 16000;
    else if (b >= 192 && r < 32000)
        r = 32000;
    if (r != m_rate) SelectRate(r);
}

// Example: 11025 Hz with 128 kbps drops the bit rate to 64; 22050 Hz with 320 kbps drops it to
// 160; 44100 Hz with 16 kbps lifts it to 32. Rates strictly between 12000 and 16000, or between
// 24000 and 32000, match no rule.
void COptMp3Page::RatePicked() {
    const int r = m_rate;
    int b = m_second;
    if (r == 0 || b == 0) return;
    if (r <= 12000 && b > 64)
        b = 64;
    else if (r >= 16000 && r <= 24000 && b > 160)
        b = 160;
    else if (r >= 32000 && b < 32)
        b = 32;
    if (b != m_second) SelectSecond(b);
}

}  // namespace brevimo
