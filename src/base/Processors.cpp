// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Processors.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

namespace brevimo {

namespace {

// A file that cannot be opened gives an empty text, which ParseInt and ProcessorsOfCpuMax both
// reject.
std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ParseInt(std::string_view text, long long& value) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int ProcessorsOfQuota(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    // Rounds up: 150000 over 100000 gives 2. The cap keeps the int cast from overflowing, and v1's
    // quota of -1 (no limit) gives 0.
    return static_cast<int>(std::min<long long>((quota + period - 1) / period, 1 << 20));
}

// The lowest quota on the way from the process's cgroup up to the root; 0 when none is set.
int CgroupLimit(const std::string& proc, const std::string& root) {
    std::istringstream lines(ReadSmallFile(proc + "/self/cgroup"));
    int limit = 0;
    auto lower = [&limit](int n) {
        // Keeps the smallest positive answer; 0 means no limit and never replaces one.
        if (n > 0 && (limit == 0 || n < limit)) limit = n;
    };
    for (std::string line; std::getline(lines, line);) {
        // "hierarchy:controllers:path"; v2 is "0::path", v1 names its controllers.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        // A path with ".." is skipped, so the walk below never reaches a folder outside the root
        // by way of it.
        if (path.find("..") != std::string::npos) continue;
        const bool v2 = controllers.empty();
        std::string base = root;
        // v1 mounts each hierarchy under its controller list, such as root/cpu,cpuacct; only
        // hierarchies that include cpu carry a quota.
        if (!v2) {
            std::istringstream names(controllers);
            bool cpu = false;
            for (std::string name; std::getline(names, name, ',');) cpu = cpu || name == "cpu";
            if (!cpu) continue;
            base += "/" + controllers;
        }
        // Walks from the process's own group up to the root: "/a/b" reads "/a/b", "/a", then the
        // root itself, since a parent's quota also binds its children.
        for (;;) {
            const std::string folder = base + (path == "/" ? "" : path);
            if (v2) {
                lower(ProcessorsOfCpuMax(ReadSmallFile(folder + "/cpu.max")));
            } else {
                long long quota = 0, period = 0;
                if (ParseInt(ReadSmallFile(folder + "/cpu.cfs_quota_us"), quota) &&
                    ParseInt(ReadSmallFile(folder + "/cpu.cfs_period_us"), period))
                    lower(ProcessorsOfQuota(quota, period));
            }
            if (path.empty() || path == "/") break;
            const size_t slash = path.rfind('/');
            path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        }
    }
    return limit;
}

}  // namespace

int ProcessorsOfCpuMax(std::string_view text) {
    const size_t space = text.find(' ');
    if (space == std::string_view::npos) return 0;
    long long quota = 0, period = 0;
    if (!ParseInt(text.substr(0, space), quota) || !ParseInt(text.substr(space + 1), period))
        return 0;  // "max" lands here too
    return ProcessorsOfQuota(quota, period);
}

int UsableProcessorCount(int affinity, const std::string& proc, const std::string& cgroupRoot) {
    // An affinity of 0 falls back to hardware_concurrency, which may itself be 0; then the cgroup
    // limit alone decides, and the final max keeps at least 1. Affinity 64 with a 2-CPU quota
    // gives 2.
    int count = affinity > 0 ? affinity : static_cast<int>(std::thread::hardware_concurrency());
    const int limit = CgroupLimit(proc, cgroupRoot);
    if (limit > 0) count = count > 0 ? std::min(count, limit) : limit;
    return std::max(count, 1);
}

int UsableProcessorCount() {
    // Read once: every settings record's default asks, and the answer does not change in a run.
    static const int count = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        // A failing sched_getaffinity gives 0, so the hardware count is used instead.
        const int affinity = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
        return UsableProcessorCount(affinity, "/proc", "/sys/fs/cgroup");
    }();
    return count;
}

}  // namespace brevimo
