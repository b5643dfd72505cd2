// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window shell of the desktop program: Qt's message boxes and file dialogs, the desktop's
// URL and file openers and its file manager.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/WindowShell.h"

namespace brevimo {

class CDesktopShell : public IWindowShell {
public:
    std::string DocumentsFolder() override;
    std::string ProgramFolder() override;
    void ShowInFileManager(const std::string& path) override;
    bool OpenUrl(const std::string& target) override;
    bool AskYesNo(const std::string& text) override;

    void SetOwner(QWidget* owner) override { m_owner = owner; }
    void ShowMessage(const std::string& text, MessageIcon icon,
                     const std::string& caption) override;
    std::vector<std::string> ChooseFiles(const std::string& filter) override;
    std::string ChooseFolder(const std::string& title, const std::string& start) override;
    int OpenLink(const std::string& target) override;
    int OpenFile(const std::string& path) override;
    int RunModal(QDialog& dialog) override;
    void Notify(const std::string& summary, const std::string& body) override;

private:
    // The active modal dialog (the About box, say) when there is one, else the owner.
    QWidget* Parent() const;

    QPointer<QWidget> m_owner;
};

}  // namespace brevimo
