// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a conversion run shows and polls: the window's progress dialog, the CLI's terminal bar,
// or a test recorder. The engine calls it from the thread that runs the file.
#pragma once

#include <string>

#include "base/Outcome.h"

namespace brevimo {

class IProgressSink {
public:
    virtual ~IProgressSink() = default;
    // Run level (driver): the progress window opens with `files` steps and closes at the end.
    virtual void BeginRun(int files) = 0;
    virtual void EndRun() = 0;
    virtual void SetBatchLine(const std::string& text) = 0;
    virtual void StepBatchBar() = 0;
    // File level (routine).
    virtual void SetFileLine(const std::string& text) = 0;
    virtual void SetFileBarRange(int maximum) = 0;  // 0..maximum
    virtual void SetFileBarPos(int position) = 0;
    virtual int FileBarWidth() = 0;  // pixels (or cells) the file bar spans
    // Keeps the front end alive between chunks; the cancel flag is read right after.
    virtual void Pump() = 0;
    virtual bool IsCancelled() = 0;
};

// The rows a run converts: the driver writes their Status cells.
class IStatusView {
public:
    virtual ~IStatusView() = default;
    // A text while the file runs ("Converting...").
    virtual void SetStatus(int row, const std::string& text) = 0;
    // How the file ended; a view that needs no more than the text may leave this as it is.
    virtual void SetOutcome(int row, const Outcome& outcome) { SetStatus(row, outcome.text); }
    virtual void EnsureVisible(int row) = 0;
    // The main window is disabled (and shows the wait cursor) for the whole run.
    virtual void SetBusy(bool busy) = 0;
};

}  // namespace brevimo
