// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: starts the decode back-ends, runs the main window modally, and stops
// the back-ends once the window is gone.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <csignal>
#include <string>
#include <vector>

#include "app/DesktopShell.h"
#include "app/MainWindow.h"
#include "app/ShellUtils.h"
#include "app/Startup.h"
#include "base/PathUtils.h"
#include "platform/store/QtSettingsStore.h"
#include "widgets/Skin.h"

int main(int argc, char** argv) {
    using namespace brevimo;
    // A file-size limit makes writes fail (EFBIG) instead of killing the process mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Zornath");
    QApplication::setApplicationName(kProductName);
    // Ties the windows to the installed desktop entry (its name and icon in docks and task bars).
    QGuiApplication::setDesktopFileName("com.zornath.Brevimo");
    skin::ApplySkin(app);

    switch (StartDecoders(ProgramFolder())) {
        case DecoderStart::kReady:
            break;
        case DecoderStart::kWrongVersion:
            return 1;
        case DecoderStart::kInitFailed:
            QMessageBox::critical(nullptr, QString::fromStdString(ApplicationTitle()),
                                  kStartupFailure);
            return 1;
    }

    {
        CDesktopShell shell;
        QtSettingsStore store;
        CMainWindow window(shell, store);
        // `brevimo a.mp3 music/`: what the command line names is added as if dropped.
        window.AddAtStart(CommandLinePaths(QApplication::arguments(), QDir::currentPath()));
        window.exec();
    }
    StopDecoders();
    return 0;
}
