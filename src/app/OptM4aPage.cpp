// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptM4aPage.h"

#include <QVBoxLayout>

#include "app/OptionControls.h"

namespace brevimo {

// Adds only the tag section below the shared AAC part the base builds; Start() comes last, once
// every section is in m_layout.
COptM4aPage::COptM4aPage(IWindowShell& shell, const AacPageValues& values, QWidget* parent)
    : CAacFamilyPage(shell, "m4aPage", "MP4/M4A/M4B Options", false, values, parent) {
    m_tags = new CTagSection(shell, true, this);
    m_layout->addWidget(m_tags);
    Start();
}

}  // namespace brevimo
