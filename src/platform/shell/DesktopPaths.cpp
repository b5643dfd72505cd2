// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/DesktopPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace brevimo {

// Empty means no usable folder: the desktop names none, or creating it with its missing parents
// failed; a folder that already exists passes mkpath.
std::string DocumentsFolderPath(bool create) {
    QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty() || (create && !QDir().mkpath(path))) return {};
    return path.toStdString();
}

}  // namespace brevimo
