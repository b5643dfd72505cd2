// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window's run of several files at once: the engine's ordered scheduler on a background
// thread while the window's own thread keeps serving events. Workers never touch a widget: they
// leave their progress and the outcomes here, under a lock, and a timer on the window's thread
// carries them into the progress window and the Status cells.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "convert/driver/BatchRun.h"

namespace brevimo {

class CConvertProgressDlg;

class CWindowParallelRun : public QObject, public IBatchView {
    Q_OBJECT
public:
    // rows[i] is the list row of entries[i]; the progress window already has `jobs` workers
    // and shows the run.
    CWindowParallelRun(CConversionDriver& driver, const std::vector<FileEntry*>& entries,
                       const std::vector<int>& rows, int jobs, const std::string& formatName,
                       CConvertProgressDlg& progress, IStatusView& view);
    ~CWindowParallelRun() override;

    // Converts the files and returns once every worker has ended, every outcome shown. If the
    // application is told to quit meanwhile, the run is cancelled and waited for.
    void Run();

    // IBatchView, called from the run's threads.
    IProgressSink& WorkerSink(int worker) override;
    void StartFile(size_t index) override;
    void Finished(size_t index, const Outcome& outcome) override;
    bool IsCancelled() override;

private:
    class CWorkerSink;
    friend class CWorkerSink;
    struct Event {
        size_t index;
        bool finished;
        Outcome outcome;
    };
    struct WorkerState {
        std::string line;
        int range = 1;
        int position = 0;
        bool changed = false;
    };

    // On the window's thread: shows what the workers left since the last call.
    void Show();

    CConversionDriver& m_driver;
    const std::vector<FileEntry*>& m_entries;
    const std::vector<int>& m_rows;
    const int m_jobs;
    const std::string m_formatName;
    CConvertProgressDlg& m_progress;
    IStatusView& m_view;
    const int m_barWidth;
    std::vector<std::unique_ptr<CWorkerSink>> m_sinks;

    std::mutex m_mutex;  // guards what follows
    std::vector<Event> m_events;
    std::vector<WorkerState> m_workers;
};

}  // namespace brevimo
