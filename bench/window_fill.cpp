// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window, offscreen, given a folder on its command line as `brevimo FOLDER` is:
// prints the seconds from the start of the process until the last row is on screen, the rows,
// the longest time the window's event loop was kept from running (a 5 ms timer in this process
// notes every late turn) and the resident memory the rows added, per row.
//
//   window-fill-bench FOLDER [--interact OUT_FOLDER]
//
// With --interact, then: a sort by each column, removing every other row (scattered), removing
// the first half of what is left (one block), a conversion of the whole list to WAV cancelled
// after three seconds, and Remove All; each with the time it kept the event loop busy.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "BenchWindow.h"
#include "app/FileListView.h"
#include "app/MainWindow.h"
#include "app/ProgressWindows.h"
#include "convert/driver/DecoderStartup.h"
#include "widgets/Skin.h"

using namespace brevimo;

namespace {

const auto g_start = std::chrono::steady_clock::now();

double SinceStart() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Notes the longest gap between turns of a 5 ms timer: how long the event loop was kept busy.
class LoopWatch {
public:
    LoopWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_since.restart();
            const double cpu = ThreadCpuMs();
            if (gap > m_longest) {
                m_longest = gap;
                // The window's own work in that wait; the rest is time the system gave others.
                m_longestCpu = cpu - m_cpuAt;
                if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                    std::fprintf(stderr,
                                 "wait of %lld ms (%.0f ms of the window's CPU) at %.3f s\n",
                                 static_cast<long long>(gap), m_longestCpu, SinceStart());
            }
            m_cpuAt = cpu;
        });
    }
    void Start() {
        m_longest = 0;
        m_longestCpu = 0;
        m_cpuAt = ThreadCpuMs();
        m_since.start();
        m_timer.start();
    }
    qint64 Longest() const { return m_longest; }
    double LongestCpu() const { return m_longestCpu; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    double m_longestCpu = 0, m_cpuAt = 0;
};

// Runs a synchronous command; the time it took is the time the event loop waited. In brackets
// the CPU time of the window's thread in it: on a busy machine the wait is mostly other work's.
template <typename F>
void Timed(const char* what, F&& command) {
    QElapsedTimer took;
    took.start();
    const double cpu = ThreadCpuMs();
    command();
    std::printf("  %-44s %8lld ms (%4.0f ms CPU)\n", what, static_cast<long long>(took.elapsed()),
                ThreadCpuMs() - cpu);
}

void Interact(CMainWindow& window, const std::string& out, LoopWatch& watch) {
    CFileListView* view = window.View();
    std::printf("interacting with %d rows:\n", view->RowCount());
    const char* names[] = {"File", "Duration", "Bit Rate", "Freq.", "Channels", "Status"};
    for (int c = 0; c < kColumnCount; ++c)
        Timed((std::string("sort by ") + names[c]).c_str(), [&] { view->SortByColumn(c); });
    Timed("sort by File again (descending)", [&] { view->SortByColumn(kColumnFile); });

    Timed("select every other row", [&] {
        // Ranges of whole rows appended as they are: QItemSelection::select, or the Rows flag,
        // would merge each with all the others, a cost of the benchmark's, not the window's.
        QItemSelection every;
        for (int row = 0; row < view->RowCount(); row += 2)
            every.append(QItemSelectionRange(view->model()->index(row, 0),
                                             view->model()->index(row, kColumnCount - 1)));
        view->selectionModel()->select(every, QItemSelectionModel::Select);
    });
    Timed("remove every other row (scattered)", [&] { window.OnRemove(); });
    Timed("select the first half as one block", [&] {
        const int half = view->RowCount() / 2;
        view->selectionModel()->select(
            QItemSelection(view->model()->index(0, 0), view->model()->index(half - 1, 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
    Timed("remove the selected block", [&] { window.OnRemove(); });

    Settings& settings = window.GetSettings();
    settings.DestOutputFolderOpt = kFolderCustom;
    settings.DestSpecifiedFolder = out;
    settings.TargetExistsOpt = kExistsOverwrite;
    settings.BrowseOutputFolder = 0;
    auto* formats = window.findChild<QComboBox*>("outputFormat");
    formats->setCurrentIndex(formats->findText(" to WAV"));
    const int rows = view->RowCount();
    // Cancelled after three seconds of converting; the longest wait is measured meanwhile.
    QTimer::singleShot(3000, &window, [&window] {
        for (auto* progress : window.findChildren<CConvertProgressDlg*>())
            progress->RequestCancel();
    });
    watch.Start();
    QElapsedTimer took;
    took.start();
    window.OnConvertAll();
    std::printf("  %-44s %8lld ms (longest event-loop wait %lld ms)\n",
                ("convert " + std::to_string(rows) + " rows, cancel after 3 s").c_str(),
                static_cast<long long>(took.elapsed()), static_cast<long long>(watch.Longest()));
    Timed("remove all", [&] { window.OnRemoveAll(); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--interact") == 0)) {
        std::fprintf(stderr, "usage: window-fill-bench FOLDER [--interact OUT_FOLDER]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::signal(SIGXFSZ, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    skin::ApplySkin(app);
    if (StartDecoders({}) != DecoderStart::kReady) {
        std::fprintf(stderr, "window-fill-bench: the decoders did not start\n");
        return 2;
    }

    int status = 0;
    {
        bench::BenchShell shell(argc == 4 ? argv[3] : "/tmp");
        bench::DefaultsStore store;
        CMainWindow window(shell, store);
        LoopWatch watch;
        // As `brevimo FOLDER` does it: the folder is added once the window is on screen. The
        // memory the rows take is counted from there.
        window.show();
        // Until the window is on screen and painted once, as it is when the program's event
        // loop takes the folder; no longer, or the wait would count as the window's time.
        while (!window.windowHandle() || !window.windowHandle()->isExposed())
            app.processEvents(QEventLoop::AllEvents, 10);
        app.processEvents();
        const long residentBefore = ResidentBytes();
        window.AddAtStart({folder + "/"});
        watch.Start();
        // Once the adding has begun and ended, the last row is scrolled to and painted.
        double shown = 0;
        QTimer poll;
        bool began = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // A small folder may be added between two turns of this timer.
            began = began || window.IsAdding() || window.View()->RowCount() > 0;
            if (!began || window.IsAdding()) return;
            poll.stop();
            window.View()->scrollToBottom();
            window.View()->viewport()->repaint();
            shown = SinceStart();
            app.quit();
        });
        poll.start(1);
        app.exec();
        const int rows = window.View()->RowCount();
        const long added = ResidentBytes() - residentBefore;
        std::printf(
            "rows %d\nlast_row_shown_s %.3f\nlongest_loop_wait_ms %lld\n"
            "longest_loop_wait_cpu_ms %.0f\nresident_added_bytes %ld\nbytes_per_row %.0f\n",
            rows, shown, static_cast<long long>(watch.Longest()), watch.LongestCpu(), added,
            rows ? double(added) / rows : 0.0);
        std::fflush(stdout);
        if (rows == 0) status = 1;
        if (argc == 4) Interact(window, argv[3], watch);
    }
    StopDecoders();
    return status;
}
