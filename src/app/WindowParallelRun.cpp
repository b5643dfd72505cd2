// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowParallelRun.h"

#include <QEventLoop>
#include <thread>

#include "app/ProgressWindows.h"

namespace brevimo {

namespace {

// How often the window shows the workers' progress: often enough to look live, rare enough
// that painting takes no noticeable time from the conversions.
constexpr int kShowIntervalMs = 40;

}  // namespace

// One worker's progress sink: keeps what the routine reports for the window's thread to show.
class CWindowParallelRun::CWorkerSink : public IProgressSink {
public:
    CWorkerSink(CWindowParallelRun& run, size_t worker) : m_run(run), m_worker(worker) {}
    void BeginRun(int) override {}
    void EndRun() override {}
    void SetBatchLine(const std::string&) override {}
    void StepBatchBar() override {}
    void SetFileLine(const std::string& text) override {
        std::lock_guard lock(m_run.m_mutex);
        WorkerState& w = m_run.m_workers[m_worker];
        w.line = text;
        w.changed = true;
    }
    void SetFileBarRange(int maximum) override {
        std::lock_guard lock(m_run.m_mutex);
        WorkerState& w = m_run.m_workers[m_worker];
        w.range = maximum;
        w.changed = true;
    }
    void SetFileBarPos(int position) override {
        std::lock_guard lock(m_run.m_mutex);
        WorkerState& w = m_run.m_workers[m_worker];
        w.position = position;
        w.changed = true;
    }
    int FileBarWidth() override { return m_run.m_barWidth; }
    void Pump() override {}  // the window's thread serves its own events
    bool IsCancelled() override { return m_run.IsCancelled(); }

private:
    CWindowParallelRun& m_run;
    const size_t m_worker;
};

CWindowParallelRun::CWindowParallelRun(CConversionDriver& driver,
                                       const std::vector<FileEntry*>& entries,
                                       const std::vector<int>& rows, int jobs,
                                       const std::string& formatName,
                                       CConvertProgressDlg& progress, IStatusView& view)
    : m_driver(driver),
      m_entries(entries),
      m_rows(rows),
      m_jobs(jobs),
      m_formatName(formatName),
      m_progress(progress),
      m_view(view),
      m_barWidth(progress.FileBarWidth()),
      m_workers(static_cast<size_t>(jobs)) {
    for (size_t w = 0; w < static_cast<size_t>(jobs); ++w)
        m_sinks.push_back(std::make_unique<CWorkerSink>(*this, w));
}

CWindowParallelRun::~CWindowParallelRun() = default;

IProgressSink& CWindowParallelRun::WorkerSink(int worker) {
    return *m_sinks[static_cast<size_t>(worker)];
}

void CWindowParallelRun::StartFile(size_t index) {
    std::lock_guard lock(m_mutex);
    m_events.push_back({index, false, {}});
}

void CWindowParallelRun::Finished(size_t index, const Outcome& outcome) {
    std::lock_guard lock(m_mutex);
    m_events.push_back({index, true, outcome});
}

bool CWindowParallelRun::IsCancelled() {
    return m_progress.IsCancelled();
}

void CWindowParallelRun::Run() {
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(kShowIntervalMs);
    connect(&timer, &QTimer::timeout, this, [this] { Show(); });
    timer.start();

    std::atomic<bool> done{false};
    std::thread runner([&] {
        RunBatch(m_driver, m_entries, m_jobs, *this);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done) loop.exec();
    // Only the application's quit ends the loop before the run does: the files still running
    // are cancelled, and their entries stay until the workers are done with them.
    if (!done) m_progress.RequestCancel();
    runner.join();
    timer.stop();
    Show();
}

void CWindowParallelRun::Show() {
    std::vector<Event> events;
    std::vector<WorkerState> workers;
    {
        std::lock_guard lock(m_mutex);
        events.swap(m_events);
        workers = m_workers;
        for (WorkerState& w : m_workers) w.changed = false;
    }
    // Row by row as a one-at-a-time run writes them: "Converting..." when a file starts, its
    // outcome when it is handed over.
    for (const Event& e : events) {
        const int row = m_rows[e.index];
        if (e.finished) {
            m_view.SetOutcome(row, e.outcome);
            m_progress.StepBatchBar();
        } else {
            m_view.EnsureVisible(row);
            m_view.SetStatus(row, kStatusConverting);
            m_progress.SetBatchLine(BatchLine(static_cast<int>(e.index) + 1,
                                              static_cast<int>(m_entries.size()), m_formatName));
        }
    }
    for (size_t w = 0; w < workers.size(); ++w)
        if (workers[w].changed)
            m_progress.SetWorkerFile(static_cast<int>(w), workers[w].line, workers[w].range,
                                     workers[w].position);
}

}  // namespace brevimo
