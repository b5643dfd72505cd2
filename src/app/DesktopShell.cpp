// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopShell.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "app/ShellUtils.h"
#include "base/PathUtils.h"
#include "platform/shell/DesktopPaths.h"
#include "platform/shell/desktop/DesktopOpen.h"

namespace brevimo {

namespace {

// Each of the four enumerators returns its own icon. The line after the switch only handles a
// value outside them and gives NoIcon.
QMessageBox::Icon ToQt(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::kInformation:
            return QMessageBox::Information;
        case MessageIcon::kExclamation:
            return QMessageBox::Warning;
        case MessageIcon::kError:
            return QMessageBox::Critical;
        case MessageIcon::kQuestion:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

// Boxes opened while a modal dialog is up stack on that dialog. m_owner is a QPointer, so it reads
// as null once the owner is destroyed, and such boxes then have no parent.
QWidget* CDesktopShell::Parent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return m_owner;
}

std::string CDesktopShell::DocumentsFolder() {
    return DocumentsFolderPath();
}

std::string CDesktopShell::ProgramFolder() {
    return brevimo::ProgramFolder();
}

// The wait cursor's scope closes before the message, so the normal cursor is back when the box
// appears. A result of 32 or less is reported as a failure.
void CDesktopShell::ShowInFileManager(const std::string& path) {
    int result;
    {
        CWaitCursor wait;
        result = brevimo::ShowInFileManager(path);
    }
    if (result <= 32)
        ShowMessage(OpenFailureText(OpenKind::kFolder, path, result), MessageIcon::kExclamation,
                    kProductName);
}

void CDesktopShell::Notify(const std::string& summary, const std::string& body) {
    SendDesktopNotification(kProductName, summary, body);
}

// Uses the same threshold as ShowInFileManager: only results above 32 count as success.
bool CDesktopShell::OpenUrl(const std::string& target) {
    return OpenLink(target) > 32;
}

// Only Yes returns true; any other way of closing the box returns false.
bool CDesktopShell::AskYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, kProductName, QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, Parent());
    return box.exec() == QMessageBox::Yes;
}

void CDesktopShell::ShowMessage(const std::string& text, MessageIcon icon,
                                const std::string& caption) {
    QMessageBox box(ToQt(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, Parent());
    box.exec();
}

// A cancelled dialog gives an empty list, and so an empty vector.
std::vector<std::string> CDesktopShell::ChooseFiles(const std::string& filter) {
    QStringList names = QFileDialog::getOpenFileNames(Parent(), QString(), QString(),
                                                      QString::fromStdString(filter));
    std::vector<std::string> paths;
    for (const QString& name : names) paths.push_back(name.toStdString());
    return paths;
}

// A cancel returns an empty string. Any chosen folder always ends in one slash, so "/music"
// becomes "/music/".
std::string CDesktopShell::ChooseFolder(const std::string& title, const std::string& start) {
    QString folder = QFileDialog::getExistingDirectory(Parent(), QString::fromStdString(title),
                                                       QString::fromStdString(start));
    if (folder.isEmpty()) return {};
    if (!folder.endsWith('/')) folder += '/';
    return folder.toStdString();
}

int CDesktopShell::OpenLink(const std::string& target) {
    return OpenUrlWithFallback(target);
}

int CDesktopShell::OpenFile(const std::string& path) {
    return OpenWithDesktop(path);
}

// Returns exec's result code, such as QDialog::Accepted, to the caller.
int CDesktopShell::RunModal(QDialog& dialog) {
    return dialog.exec();
}

}  // namespace brevimo
