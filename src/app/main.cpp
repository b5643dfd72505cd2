// The desktop program: starts the decode back-ends, runs the main window modally, and stops
// the back-ends once the window is gone.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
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
        // Paths named on the command line (the desktop's "Open With") are added as if dropped,
        // once the window is showing. Qt has already taken its own options out of the list.
        std::vector<std::string> paths;
        const QStringList args = QApplication::arguments();
        for (qsizetype i = 1; i < args.size(); ++i)
            paths.push_back(QFile::encodeName(QFileInfo(args[i]).absoluteFilePath()).toStdString());
        if (!paths.empty())
            QMetaObject::invokeMethod(
                &window, [&window, paths] { window.AddDroppedPaths(paths); }, Qt::QueuedConnection);
        window.exec();
    }
    StopDecoders();
    return 0;
}
