// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Adding files to the list off the window's thread: the folders are searched, then a pool of
// workers opens the files for their facts in the order the list will show them. The window
// takes the results in that order, a batch at a time, while its own events go on.
#pragma once

#include <QCollatorSortKey>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "convert/driver/FileList.h"
#include "settings/Settings.h"

namespace brevimo {

class CAddingJob {
public:
    // `search` true: `paths` are dropped items, folders searched and files put through the
    // extension filter; false: files taken as they are (Add Files). The list is only probed
    // through (Probe touches nothing of it) and must outlive the job.
    // `finished` is called on a worker's thread once every worker has stopped.
    CAddingJob(const CFileList& list, const Settings& settings, std::vector<std::string> paths,
               bool search, int workers, std::function<void()> finished = {});
    ~CAddingJob();  // cancels and waits for the workers
    CAddingJob(const CAddingJob&) = delete;
    CAddingJob& operator=(const CAddingJob&) = delete;

    // No further file is opened; a worker finishes the one it has.
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    // True while the folders are searched (the count is not known yet).
    bool Searching() const { return !m_searched; }
    // The files to add; known once the search is over.
    size_t Total() const { return m_searched ? m_paths.size() : 0; }
    // How many results the window has taken.
    size_t Taken() const { return m_taken; }
    // Every worker has stopped (all files opened, or cancelled).
    bool Finished() const { return m_finished; }

    struct Result {
        std::string path;
        ProbedFile probed;
        std::optional<QCollatorSortKey> nameKey;  // the path's FileNameSortKey
    };
    // The results ready from the next one on, in list order, at most `limit` of them.
    std::vector<Result> TakeReady(size_t limit);

private:
    void Run();
    void Work();

    const CFileList& m_list;
    const Settings m_settings;
    std::vector<std::string> m_roots;
    const bool m_search;
    const int m_workers;
    const std::function<void()> m_onFinished;

    // Written by the search before m_searched is set, read-only after.
    std::vector<std::string> m_paths;
    std::vector<ProbedFile> m_results;
    std::vector<std::optional<QCollatorSortKey>> m_nameKeys;
    std::unique_ptr<std::atomic<bool>[]> m_ready;
    std::atomic<size_t> m_next{0};
    size_t m_taken = 0;  // the window's thread only

    std::atomic<bool> m_searched{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

}  // namespace brevimo
