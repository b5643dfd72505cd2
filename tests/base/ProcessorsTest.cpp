// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/PathUtils.h"
#include "base/Processors.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

TEST(Processors, CpuMaxTexts) {
    const struct {
        const char* text;
        int processors;
    } cases[] = {
        {"200000 100000\n", 2}, {"150000 100000", 2}, {"50000 100000", 1}, {"max 100000\n", 0},
        {"", 0},                {"100000", 0},        {"x 100000", 0},     {"-1 100000", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessorsOfCpuMax(c.text), c.processors) << c.text;
}

// A process in a cgroup of its own: the lowest quota on the way up to the root counts, and it
// only ever lowers the affinity mask's count.
TEST(Processors, AffinityLoweredByTheCgroupQuota) {
    test::TempDir dir;
    const std::string proc = dir / "proc", root = dir / "cg";
    auto put = [](const std::string& path, const std::string& text) {
        ASSERT_TRUE(CreateFolderPath(path.substr(0, path.rfind('/') + 1)));
        test::WriteFile(path, text);
    };
    // No cgroup file at all: the affinity count.
    EXPECT_EQ(UsableProcessorCount(64, proc, root), 64);
    EXPECT_GE(UsableProcessorCount(0, proc, root), 1);

    // cgroup v2, a quota of 2.5 CPUs on the job, none on its parent.
    put(proc + "/self/cgroup", "0::/job/step\n");
    put(root + "/job/step/cpu.max", "max 100000\n");
    put(root + "/job/cpu.max", "250000 100000\n");
    put(root + "/cpu.max", "max 100000\n");
    EXPECT_EQ(UsableProcessorCount(64, proc, root), 3);
    EXPECT_EQ(UsableProcessorCount(2, proc, root), 2);
    // Inside a container whose cgroup path is not mounted: the root's own quota.
    put(proc + "/self/cgroup", "0::/elsewhere/deep\n");
    put(root + "/cpu.max", "100000 100000\n");
    EXPECT_EQ(UsableProcessorCount(64, proc, root), 1);

    // cgroup v1: the cpu controller's quota and period; other controllers do not count.
    put(proc + "/self/cgroup", "4:memory:/slurm/job\n2:cpu,cpuacct:/slurm/job\n");
    put(root + "/cpu,cpuacct/slurm/job/cpu.cfs_quota_us", "400000\n");
    put(root + "/cpu,cpuacct/slurm/job/cpu.cfs_period_us", "100000\n");
    put(root + "/memory/slurm/job/cpu.cfs_quota_us", "100000\n");
    put(root + "/memory/slurm/job/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(UsableProcessorCount(64, proc, root), 4);
    put(root + "/cpu,cpuacct/slurm/job/cpu.cfs_quota_us", "-1\n");  // no limit
    EXPECT_EQ(UsableProcessorCount(64, proc, root), 64);
}

}  // namespace
}  // namespace brevimo
