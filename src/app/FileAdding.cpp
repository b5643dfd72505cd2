// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileAdding.h"

#include <algorithm>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "app/FileListView.h"
#include "base/PathUtils.h"

namespace brevimo {

CAddingJob::CAddingJob(const CFileList& list, const Settings& settings,
                       std::vector<std::string> paths, bool search, int workers,
                       std::function<void()> finished)
    : m_list(list),
      m_settings(settings),
      m_roots(std::move(paths)),
      m_search(search),
      m_workers(std::max(1, workers)),
      m_onFinished(std::move(finished)) {
    m_thread = std::thread([this] { Run(); });
}

CAddingJob::~CAddingJob() {
    Cancel();
    if (m_thread.joinable()) m_thread.join();
}

void CAddingJob::Run() {
    if (m_search) {
        for (const std::string& path : m_roots) {
            if (m_cancelled) break;
            if (FolderExists(path)) {
                std::vector<std::string> files = CollectFolder(path, m_settings);
                m_paths.insert(m_paths.end(), std::make_move_iterator(files.begin()),
                               std::make_move_iterator(files.end()));
            } else if (std::string accepted = AcceptPath(path, m_settings); !accepted.empty()) {
                m_paths.push_back(std::move(accepted));
            }
        }
    } else {
        m_paths = std::move(m_roots);
    }
    m_roots.clear();
    m_results.resize(m_paths.size());
    m_nameKeys.resize(m_paths.size());
    m_ready = std::make_unique<std::atomic<bool>[]>(m_paths.size());
    m_searched = true;

    std::vector<std::thread> helpers;
    const size_t count = std::min<size_t>(static_cast<size_t>(m_workers), m_paths.size());
    for (size_t i = 1; i < count; ++i) helpers.emplace_back([this] { Work(); });
    Work();
    for (std::thread& t : helpers) t.join();
    m_finished = true;
    if (m_onFinished) m_onFinished();
}

void CAddingJob::Work() {
#ifdef __linux__
    // The window's thread goes a little ahead when the cores are busy: it is the one the user
    // waits on. Only a little: the workers must not lose their share to other programs.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 1);
#endif
    // Files are handed out in list order, so the window can show each as soon as those before
    // it are done.
    for (;;) {
        if (m_cancelled) return;
        const size_t i = m_next.fetch_add(1);
        if (i >= m_paths.size()) return;
        m_results[i] = m_list.Probe(m_paths[i]);
        // The list sorts by it; made here rather than on the window's thread.
        m_nameKeys[i] = FileNameSortKey(m_paths[i]);
        m_ready[i].store(true, std::memory_order_release);
    }
}

std::vector<CAddingJob::Result> CAddingJob::TakeReady(size_t limit) {
    std::vector<Result> out;
    if (!m_searched) return out;
    while (m_taken < m_paths.size() && out.size() < limit &&
           m_ready[m_taken].load(std::memory_order_acquire)) {
        out.push_back({std::move(m_paths[m_taken]), std::move(m_results[m_taken]),
                       std::move(m_nameKeys[m_taken])});
        ++m_taken;
    }
    return out;
}

}  // namespace brevimo
