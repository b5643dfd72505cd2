// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// brevimo-cli: converts files and folders without a window, for scripts and terminals.
#pragma once

namespace brevimo {

// The whole command: parses the arguments, runs, returns the exit status.
int RunCli(int argc, char** argv);

}  // namespace brevimo
