// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one batch loop of every run - the window's, the CLI's, a dry run's, one file at a time or
// several at once. Each file takes the same steps: its precondition, its target prepared (in
// list order, on the calling thread), converted, verified and placed (by a worker), and its
// outcome reported in list order. A candidate target that a running worker is still writing
// counts as taken until that worker ends, and one a dry run named stays taken, so the names come
// out exactly as a one-at-a-time run would give them.
#pragma once

#include <cstddef>
#include <vector>

#include "convert/driver/Driver.h"
#include "convert/driver/FileEntry.h"
#include "convert/ProgressSink.h"

namespace brevimo {

class IBatchView {
public:
    virtual ~IBatchView() = default;
    // The progress sink of worker `worker` (0-based); used by that worker's thread only. With
    // one job, worker 0 is the calling thread.
    virtual IProgressSink& WorkerSink(int worker) = 0;
    // Entry `index` passed its precondition and its target is about to be prepared (list order,
    // calling thread).
    virtual void StartFile(size_t /*index*/) {}
    // The outcome of entry `index`. Called exactly once per entry that was reached, in list
    // order, never from two threads at once.
    virtual void Finished(size_t index, const Outcome& outcome) = 0;
    // Read before each file, when an outcome is decided, and by the routines (through the sinks).
    virtual bool IsCancelled() = 0;
};

// Runs at most `jobs` conversions at once; with one job no thread is started, and every file
// runs on the calling thread. Entries not yet started when the run is cancelled get no outcome; a
// file that a cancel interrupted ends "Cancelled". The run preconditions (CheckRun) are the
// caller's. Returns true when every reached entry converted.
bool RunBatch(CConversionDriver& driver, const std::vector<FileEntry*>& entries, int jobs,
              IBatchView& view);

}  // namespace brevimo
