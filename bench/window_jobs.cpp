// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window, offscreen: adds every file of a folder, converts them all with J
// simultaneous conversions and exits. Prints the seconds the conversion took (from Convert to
// the end of the run) on standard output; exits 1 when any row did not convert.
//
//   window-jobs-bench IN_FOLDER OUT_FOLDER JOBS [FORMAT]     (FORMAT as in the window: MP3, WAV...)
#include <QApplication>
#include <QComboBox>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchWindow.h"
#include "app/FileListView.h"
#include "app/MainWindow.h"
#include "convert/driver/DecoderStartup.h"
#include "widgets/Skin.h"

using namespace brevimo;
using bench::BenchShell;
using bench::DefaultsStore;

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: window-jobs-bench IN_FOLDER OUT_FOLDER JOBS [FORMAT]\n");
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    const int jobs = std::atoi(argv[3]);
    const QString format = argc == 5 ? argv[4] : "MP3";
    std::signal(SIGXFSZ, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    skin::ApplySkin(app);
    if (StartDecoders({}) != DecoderStart::kReady) {
        std::fprintf(stderr, "window-jobs-bench: the decoders did not start\n");
        return 2;
    }

    int status = 0;
    {
        BenchShell shell(out);
        DefaultsStore store;
        CMainWindow window(shell, store);
        Settings& settings = window.GetSettings();
        settings.DestOutputFolderOpt = kFolderCustom;
        settings.DestSpecifiedFolder = out;
        settings.TargetExistsOpt = kExistsOverwrite;
        settings.BrowseOutputFolder = 0;
        settings.SimultaneousConversions = jobs;
        auto* formats = window.findChild<QComboBox*>("outputFormat");
        const int item = formats ? formats->findText(" to " + format) : -1;
        if (item < 0) {
            std::fprintf(stderr, "window-jobs-bench: no output format %s\n", qPrintable(format));
            return 2;
        }
        formats->setCurrentIndex(item);
        window.show();
        window.AddDroppedPaths({in + "/"});
        while (window.IsAdding()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

        const auto start = std::chrono::steady_clock::now();
        window.OnConvertAll();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

        const int rows = window.View()->RowCount();
        int converted = 0;
        for (int row = 0; row < rows; ++row) {
            if (!window.View()->EntryAt(row)->outputPath.empty()) {
                ++converted;
            } else {
                std::fprintf(stderr, "window-jobs-bench: %s: %s\n",
                             window.View()->EntryAt(row)->path.c_str(),
                             qPrintable(window.View()->CellText(row, kColumnStatus)));
            }
        }
        std::printf("%.3f\n", took.count());
        std::fprintf(stderr, "window-jobs-bench: %d of %d files converted with %d at once\n",
                     converted, rows, jobs);
        if (rows == 0 || converted != rows) status = 1;
    }
    StopDecoders();
    return status;
}
