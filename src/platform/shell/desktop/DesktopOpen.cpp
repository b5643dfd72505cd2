// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/desktop/DesktopOpen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace brevimo {

namespace {

// The explicit length converts the whole string, so any NUL bytes inside it are kept rather than
// ending the text.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsLocalPath(const QString& target) {
    return target.startsWith('/');
}

// A local path becomes a file URL, which encodes spaces and other characters; anything else is
// parsed tolerantly, so a slightly malformed address still opens.
QUrl ToUrl(const QString& target) {
    if (IsLocalPath(target)) return QUrl::fromLocalFile(target);
    return QUrl(target, QUrl::TolerantMode);
}

// Starts `command` with `target` in place of "%s", or appended when there is none.
bool StartCommand(const QString& command, const QString& target) {
    // splitCommand honours quotes; a command of only spaces yields no arguments and fails, so the
    // caller moves on to the next one.
    QStringList args = QProcess::splitCommand(command);
    if (args.isEmpty()) return false;
    bool placed = false;
    for (QString& arg : args) {
        if (arg.contains("%s")) {
            arg.replace("%s", target);
            placed = true;
        }
    }
    if (!placed) args << target;
    const QString program = args.takeFirst();
    // True once the program has started; whether it actually showed the target is not known here.
    return QProcess::startDetached(program, args);
}

bool StartXdgOpen(const QString& target) {
    // The last resort: success means xdg-open was started, whatever its exit status turns out to
    // be.
    return QProcess::startDetached("xdg-open", {target});
}

}  // namespace

int OpenWithDesktop(const std::string& target) {
    const QString text = FromUtf8(target);
    // A missing local file is reported before any handler is tried, so the caller gets
    // kOpenFileNotFound rather than a handler's own failure.
    if (IsLocalPath(text) && !QFileInfo::exists(text)) return kOpenFileNotFound;
    if (QDesktopServices::openUrl(ToUrl(text))) return kOpenDone;
    if (StartXdgOpen(text)) return kOpenDone;
    return kOpenNoAssociation;
}

int OpenUrlWithFallback(const std::string& target) {
    const QString text = FromUtf8(target);
    if (IsLocalPath(text) && !QFileInfo::exists(text)) return kOpenFileNotFound;
    if (QDesktopServices::openUrl(ToUrl(text))) return kOpenDone;
    const QString browsers = qEnvironmentVariable("BROWSER");
    // Empty entries are skipped ("a::b" tries a, then b); the first command that starts ends the
    // search.
    for (const QString& command : browsers.split(':', Qt::SkipEmptyParts))
        if (StartCommand(command, text)) return kOpenDone;
    if (StartXdgOpen(text)) return kOpenDone;
    return kOpenNoAssociation;
}

int ShowInFileManager(const std::string& path) {
    const QString file = FromUtf8(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems");
        // ShowItems takes a list of file URIs and a startup id, left empty here.
        call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
        // Blocks the caller for at most 5000 ms; a timeout or an error reply is not a ReplyMessage
        // and falls through to opening the folder.
        QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage) return kOpenDone;
    }
    // The folder goes through OpenWithDesktop, so a folder that does not exist yields
    // kOpenFileNotFound.
    return OpenWithDesktop(QFileInfo(file).absolutePath().toStdString());
}

bool SendDesktopNotification(const std::string& appName, const std::string& summary,
                             const std::string& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is sent and the caller gets false.
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify");
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: default)
    call << FromUtf8(appName) << 0u << QString("audio-x-generic") << FromUtf8(summary)
         << FromUtf8(body) << QStringList() << QVariantMap() << -1;
    return bus.send(call);  // no answer awaited: a desktop without the service just drops it
}

}  // namespace brevimo
