/*
 * RunParallel prepares each target on the calling thread in list order, queues the prepared entry
 * for a pool of `jobs` worker threads, and reports outcomes in list order. One mutex guards the
 * queue, the set of targets being written, the in-flight count and the results. One condition
 * variable wakes idle workers, the scheduler waiting for a free slot, and name checks waiting on a
 * target still being written.
 */
#include "convert/ParallelRun.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "base/PathUtils.h"

namespace brevimo {

bool RunParallel(CConversionDriver& driver, const std::vector<FileEntry*>& entries, int jobs,
                 IParallelRunView& view) {
    const size_t n = entries.size();
    // Set before the first PrepareTarget, so no target replaces an input of this batch.
    driver.SetBatchInputs(entries);
    std::mutex mu;
    std::condition_variable cv;
    std::set<std::string> pending;  // targets being written
    std::deque<size_t> queue;
    size_t inFlight = 0;
    bool done = false;
    std::vector<std::optional<Outcome>> results(n);
    size_t reported = 0;
    bool allConverted = true;

    auto reportReady = [&] {  // with mu held
        // Reports only the finished prefix: if entries 0 and 2 are done but 1 is not, only 0 goes
        // out; when 1 ends, 1 and 2 follow together.
        while (reported < n && results[reported]) {
            view.Finished(reported, *results[reported]);
            if (entries[reported]->outputPath.empty()) allConverted = false;
            ++reported;
        }
    };
    auto finish = [&](size_t i, Outcome outcome) {  // with mu held
        // A file left without an output while a cancel is set ends Cancelled instead of Failed.
        if (entries[i]->outputPath.empty() && view.IsCancelled())
            outcome = {OutcomeKind::kCancelled, kStatusCancelled};
        results[i] = std::move(outcome);
        reportReady();
    };

    std::vector<std::thread> workers;
    for (int w = 0; w < jobs; ++w) {
        workers.emplace_back([&, w] {
            IProgressSink& sink = view.WorkerSink(w);
            for (;;) {
                size_t i;
                {
                    std::unique_lock lock(mu);
                    cv.wait(lock, [&] { return done || !queue.empty(); });
                    // The queue is empty here only once `done` is set, so the worker leaves.
                    if (queue.empty()) return;
                    i = queue.front();
                    queue.pop_front();
                }
                // Copied first, because ConvertPrepared clears outputPath on failure and the
                // pending entry must still be erased by its name.
                const std::string target = entries[i]->outputPath;
                sink.SetFileLine("Converting " + FileNameOf(entries[i]->path) + "...");
                Outcome outcome =
                    driver.ConvertPrepared(*entries[i], static_cast<int>(i) + 1, sink);
                std::lock_guard lock(mu);
                pending.erase(target);
                --inFlight;
                finish(i, std::move(outcome));
                cv.notify_all();
            }
        });
    }

    // Blocks while a worker is still writing `path`, then asks the disk, so names come out as a
    // one-at-a-time run would give them.
    auto exists = [&](const std::string& path) {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return !pending.count(path); });
        return FileExists(path);
    };

    for (size_t i = 0; i < n && !view.IsCancelled(); ++i) {
        {
            std::unique_lock lock(mu);
            cv.wait(lock, [&] { return inFlight < static_cast<size_t>(jobs); });
        }
        if (view.IsCancelled()) break;
        FileEntry& entry = *entries[i];
        Outcome outcome;
        bool prepared = false;
        if (entry.typeCode == kInputMidi && !driver.defaultSoundFont) {
            outcome = {OutcomeKind::kFailed, kStatusNoSoundFont};
        } else {
            view.StartFile(i);
            prepared = driver.PrepareTarget(entry, outcome, exists);
        }
        std::lock_guard lock(mu);
        if (!prepared) {
            entry.outputPath.clear();
            finish(i, std::move(outcome));
            continue;
        }
        pending.insert(entry.outputPath);
        ++inFlight;
        queue.push_back(i);
        cv.notify_all();
    }
    {
        std::lock_guard lock(mu);
        // Wakes idle workers so they drain the queue and return before the joins.
        done = true;
        cv.notify_all();
    }
    for (auto& t : workers) t.join();
    return allConverted;
}

}  // namespace brevimo
