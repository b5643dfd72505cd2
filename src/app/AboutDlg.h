// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the program's mark, name and version, the update check, Tell a Friend and
// three links.
#pragma once

#include "widgets/SkinDialog.h"

namespace brevimo {

class IWindowShell;

class CAboutDlg : public CSkinDialog {
    Q_OBJECT
public:
    CAboutDlg(IWindowShell& shell, QWidget* owner);

private:
    IWindowShell& m_shell;
};

}  // namespace brevimo
