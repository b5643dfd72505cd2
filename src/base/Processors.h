// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How many processors this process may really use: the CPUs its affinity mask allows, lowered
// to its cgroup's CPU quota, so that a job given 2 CPUs of a 64-core node (a batch scheduler's
// task, a container) starts 2 workers, not 64.
#pragma once

#include <string>
#include <string_view>

namespace brevimo {

// At least 1. Read once per process.
int UsableProcessorCount();

// The same from another file-system root (tests): `proc` stands for /proc, `cgroupRoot` for
// /sys/fs/cgroup; `affinity` is the affinity mask's count (0: not known).
int UsableProcessorCount(int affinity, const std::string& proc, const std::string& cgroupRoot);

// Processors a cgroup v2 "cpu.max" text allows ("200000 100000" gives 2, "150000 100000" gives
// 2, rounding up); 0 for no limit ("max 100000") or a text that does not parse.
int ProcessorsOfCpuMax(std::string_view text);

}  // namespace brevimo
