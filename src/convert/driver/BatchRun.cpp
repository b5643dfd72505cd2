// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/driver/BatchRun.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "base/PathUtils.h"

namespace brevimo {

namespace {

class CBatch {
public:
    CBatch(CConversionDriver& driver, const std::vector<FileEntry*>& entries, int jobs,
           IBatchView& view)
        : m_driver(driver),
          m_entries(entries),
          m_jobs(jobs < 1 ? 1 : jobs),
          m_view(view),
          m_results(entries.size()) {}

    bool Run() {
        m_driver.SetBatchInputs(m_entries);
        std::vector<std::thread> workers;
        for (int w = 0; m_jobs > 1 && w < m_jobs; ++w) workers.emplace_back([this, w] { Work(w); });
        for (size_t i = 0; i < m_entries.size() && !m_view.IsCancelled(); ++i) {
            {
                std::unique_lock lock(m_mu);
                m_cv.wait(lock, [&] { return m_inFlight < static_cast<size_t>(m_jobs); });
            }
            if (m_view.IsCancelled()) break;
            Outcome outcome;
            const bool prepared = Start(i, outcome);
            std::unique_lock lock(m_mu);
            if (!prepared) {
                m_entries[i]->outputPath.clear();
                Finish(i, std::move(outcome));
                continue;
            }
            m_writing.insert(m_entries[i]->outputPath);
            ++m_inFlight;
            if (m_jobs == 1) {
                lock.unlock();
                Convert(i, m_view.WorkerSink(0));
                continue;
            }
            m_queue.push_back(i);
            m_cv.notify_all();
        }
        {
            std::lock_guard lock(m_mu);
            m_done = true;
            m_cv.notify_all();
        }
        for (auto& t : workers) t.join();
        m_driver.EndBatch();
        return m_allConverted;
    }

private:
    // Calling thread, list order: the file's precondition, then its target. False when the
    // file ends here, with its outcome.
    bool Start(size_t i, Outcome& outcome) {
        FileEntry& entry = *m_entries[i];
        if (std::optional<Outcome> refused = m_driver.CheckFile(entry)) {
            outcome = std::move(*refused);
            return false;
        }
        m_view.StartFile(i);
        return m_driver.PrepareTarget(entry, outcome,
                                      [this](const std::string& path) { return Taken(path); });
    }

    // A worker (or the calling thread with one job): converts, verifies and places the file.
    void Convert(size_t i, IProgressSink& sink) {
        FileEntry& entry = *m_entries[i];
        const std::string target = entry.outputPath;
        sink.SetFileLine("Converting " + FileNameOf(entry.path) + "...");
        Outcome outcome = m_driver.ConvertPrepared(entry, static_cast<int>(i) + 1, sink);
        std::lock_guard lock(m_mu);
        m_writing.erase(target);
        // Nothing was written: the name stays taken for the rest of the dry run.
        if (m_driver.dryRun && outcome.Converted()) m_planned.insert(target);
        --m_inFlight;
        Finish(i, std::move(outcome));
        m_cv.notify_all();
    }

    void Work(int worker) {
        IProgressSink& sink = m_view.WorkerSink(worker);
        for (;;) {
            size_t i;
            {
                std::unique_lock lock(m_mu);
                m_cv.wait(lock, [&] { return m_done || !m_queue.empty(); });
                if (m_queue.empty()) return;
                i = m_queue.front();
                m_queue.pop_front();
            }
            Convert(i, sink);
        }
    }

    // With m_mu held: a file that did not convert during a cancel was cancelled; outcomes go to
    // the view in list order.
    void Finish(size_t i, Outcome outcome) {
        if (m_entries[i]->outputPath.empty() && m_view.IsCancelled())
            outcome = {OutcomeKind::kCancelled, kStatusCancelled};
        m_results[i] = std::move(outcome);
        while (m_reported < m_entries.size() && m_results[m_reported]) {
            m_view.Finished(m_reported, *m_results[m_reported]);
            if (m_entries[m_reported]->outputPath.empty()) m_allConverted = false;
            ++m_reported;
        }
    }

    // The exists test of target preparation: a name being written is waited for.
    bool Taken(const std::string& path) {
        std::unique_lock lock(m_mu);
        m_cv.wait(lock, [&] { return !m_writing.count(path); });
        return m_planned.count(path) || FileExists(path);
    }

    CConversionDriver& m_driver;
    const std::vector<FileEntry*>& m_entries;
    const int m_jobs;
    IBatchView& m_view;

    std::mutex m_mu;  // guards what follows
    std::condition_variable m_cv;
    std::set<std::string> m_writing;  // targets being written
    std::set<std::string> m_planned;  // targets a dry run named
    std::deque<size_t> m_queue;
    size_t m_inFlight = 0;
    bool m_done = false;
    std::vector<std::optional<Outcome>> m_results;
    size_t m_reported = 0;
    bool m_allConverted = true;
};

}  // namespace

bool RunBatch(CConversionDriver& driver, const std::vector<FileEntry*>& entries, int jobs,
              IBatchView& view) {
    return CBatch(driver, entries, jobs, view).Run();
}

}  // namespace brevimo
