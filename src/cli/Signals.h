// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Stops from outside: Ctrl+C (SIGINT), a scheduler's cancel (SIGTERM) and a closed terminal or
// session (SIGHUP) all cancel the run the same way, so that it reports and cleans up; a second
// signal of any of them ends the process at once.
#pragma once

#include <atomic>

namespace brevimo {

// Set by the first stop signal; the batch loop and the progress display watch it.
std::atomic<bool>& StopRequested();

void CatchStopSignals();
// The default actions again (a signal after the run ends the process).
void ReleaseStopSignals();

// 128 + the first stop signal (130 INT, 143 TERM, 129 HUP); 0 when none came.
int StopExitStatus();

}  // namespace brevimo
