// Several files at once: targets are prepared and outcomes reported in list order, one file per
// worker. A candidate target that a running worker is still writing counts as taken until that
// worker ends, so the names come out exactly as a one-at-a-time run would give them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert/Driver.h"
#include "convert/FileEntry.h"
#include "convert/ProgressSink.h"

namespace brevimo {

class IParallelRunView {
public:
    virtual ~IParallelRunView() = default;
    // The progress sink of worker `worker` (0-based); used by that worker's thread only.
    virtual IProgressSink& WorkerSink(int worker) = 0;
    // Entry `index` is about to be prepared (list order, scheduling thread).
    virtual void StartFile(size_t /*index*/) {}
    // The outcome of entry `index`. Called exactly once per entry that was reached, in list
    // order, never from two threads at once.
    virtual void Finished(size_t index, const Outcome& outcome) = 0;
    // Read between files and by the workers' routines (through their sinks).
    virtual bool IsCancelled() = 0;
};

// Runs at most `jobs` conversions at once. Entries not yet started when the run is cancelled get
// no outcome; a file that a cancel interrupted ends "Cancelled". Returns true when every reached
// entry converted.
bool RunParallel(CConversionDriver& driver, const std::vector<FileEntry*>& entries, int jobs,
                 IParallelRunView& view);

}  // namespace brevimo
