// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutDlg.h"

#include <QLabel>

#include "app/ShellUtils.h"
#include "app/WebEndpoints.h"
#include "app/WindowShell.h"
#include "widgets/LinkLabel.h"
#include "widgets/Skin.h"
#include "widgets/SkinButtons.h"

namespace brevimo {

// m_addresses is a copy, so the button lambdas can still read it after the caller's argument is
// gone. Every widget sits at fixed coordinates inside the fixed 380 by 236 box.
CAboutDlg::CAboutDlg(IWindowShell& shell, const web::WebAddresses& addresses, QWidget* owner)
    : CSkinDialog(owner, "About"), m_shell(shell), m_addresses(addresses) {
    setObjectName("aboutBox");
    setWindowTitle("About");
    SetEnterEscapeEnd(true);
    setFixedSize(380, 236);

    auto* icon = new QLabel(this);
    icon->setObjectName("aboutIcon");
    icon->setPixmap(skin::ProgramIcon().pixmap(48, 48));
    icon->setGeometry(20, 62, 48, 48);

    // Gives for example "name v" followed by the version text.
    auto* version = new QLabel(QString("%1 v%2").arg(kProductName, web::kVersionText), this);
    version->setObjectName("aboutVersion");
    QFont big = version->font();
    big.setPixelSize(15);
    big.setBold(true);
    version->setFont(big);
    version->setGeometry(84, 60, 280, 22);

    auto* licence = new QLabel(web::kLicenceText, this);
    licence->setObjectName("aboutLicence");
    licence->setWordWrap(true);
    licence->setGeometry(84, 84, 280, 30);

    // A link whose address the build has none of is left out; the others close up.
    struct Link {
        const char* name;
        QString text;
        std::string target;
    };
    // kEncoderProject is converted to std::string here, so all three links go through the same
    // empty check below.
    const Link links[] = {
        {"aboutHomepageLink", QString("Visit %1 Homepage").arg(kProductName), addresses.homepage},
        {"aboutSupportLink", "Feedback and Support", addresses.supportMail},
        {"aboutEncoderLink", "The program uses LAME MP3 encoder", web::kEncoderProject},
    };
    // Links start just below the licence label, which ends at 84 + 30 = 114. With all three shown,
    // the last ends at 118 + 44 + 18 = 180, above the buttons at 192.
    int y = 118;
    for (const Link& link : links) {
        if (link.target.empty()) continue;
        auto* label = new CLinkLabel(link.text, QString::fromStdString(link.target), this);
        label->setObjectName(link.name);
        label->setGeometry(84, y, 280, 18);
        // The lambda captures this. The dialog owns the label, so a click can never outlive the
        // shell reference it uses.
        connect(label, &CLinkLabel::activated, this,
                [this](const QString& target) { OpenHyperlink(m_shell, target.toStdString()); });
        y += 22;
    }

    auto* ok = new CSkinButton("OK", this, CSkinButton::Kind::kAccent);
    ok->setObjectName("aboutOk");
    ok->setGeometry(20, 192, 100, 28);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Check Updates appears only when an update address exists. Because positions are fixed, a
    // missing button leaves its slot at x 140 empty instead of moving Tell a Friend.
    if (!addresses.updateCheck.empty()) {
        auto* updates = new CSkinButton("&Check Updates", this);
        updates->setObjectName("aboutCheckUpdates");
        updates->setGeometry(140, 192, 110, 28);
        connect(updates, &QPushButton::clicked, this, [this] {
            // The wait cursor lasts only while OpenLink runs and is restored when the lambda
            // returns.
            CWaitCursor wait;
            m_shell.OpenLink(m_addresses.updateCheck);
        });
    }
    // TellAFriend() is asked again on each click rather than kept from this test.
    if (!addresses.TellAFriend().empty()) {
        auto* friendButton = new CSkinButton("Tell a Friend", this);
        friendButton->setObjectName("aboutTellAFriend");
        friendButton->setGeometry(260, 192, 100, 28);
        connect(friendButton, &QPushButton::clicked, this, [this] {
            CWaitCursor wait;
            m_shell.OpenLink(m_addresses.TellAFriend());
        });
    }
}

}  // namespace brevimo
