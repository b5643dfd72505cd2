// The desktop program: starts the decode back-ends, runs the main window modally, and stops
// the back-ends once the window is gone.
#include <QApplication>
#include <QMessageBox>

#include "app/DesktopShell.h"
#include "app/MainWindow.h"
#include "app/ShellUtils.h"
#include "app/Startup.h"
#include "app/core/PathUtils.h"
#include "platform/store/QtSettingsStore.h"
#include "widgets/Skin.h"

int main(int argc, char** argv) {
    using namespace brevimo;
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Zornath");
    QApplication::setApplicationName(kProductName);
    skin::ApplySkin(app);

    switch (StartDecodeBackends(ProgramFolder())) {
        case BackendStart::kReady:
            break;
        case BackendStart::kWrongVersion:
            return 1;
        case BackendStart::kInitFailed:
            QMessageBox::critical(nullptr, QString::fromStdString(ApplicationTitle()),
                                  kStartupFailure);
            return 1;
    }

    {
        CDesktopShell shell;
        QtSettingsStore store;
        CMainWindow window(shell, store);
        window.exec();
    }
    StopDecodeBackends();
    return 0;
}
