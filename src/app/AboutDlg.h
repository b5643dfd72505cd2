// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the program's mark, name, version and licence, the update check, Tell a Friend
// and three links; what needs an address the build has none of is left out.
#pragma once

#include "app/WebEndpoints.h"
#include "widgets/SkinDialog.h"

namespace brevimo {

class IWindowShell;

class CAboutDlg : public CSkinDialog {
    Q_OBJECT
public:
    CAboutDlg(IWindowShell& shell, const web::WebAddresses& addresses, QWidget* owner);

private:
    IWindowShell& m_shell;
    web::WebAddresses m_addresses;
};

}  // namespace brevimo
