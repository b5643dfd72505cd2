// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a brevimo-cli binary the way a user would, but inside a scratch folder: its own HOME,
// config and documents folders, stdout and stderr captured to files there.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include <string>
#include <vector>

namespace brevimo::test {

struct CliResult {
    int code = -1;  // exit status, or 128 + the signal that ended it
    std::string out, err;
};

// How many files process `pid` holds open in `folder`: how a test sees that a conversion is
// writing, since its output has no name until it is complete.
size_t OpenFilesIn(pid_t pid, const std::string& folder);

class CliRunner {
public:
    static constexpr const char* kClosedStdin = "<closed>";

    // `program` defaults to DefaultProgram().
    explicit CliRunner(std::string workDir, std::string program = {});

    // With --config <work>/brevimo.conf in front of `args`.
    CliResult Run(const std::vector<std::string>& args) const;
    // `args` exactly as given; returns at once.
    pid_t Spawn(const std::vector<std::string>& args) const;
    CliResult Wait(pid_t pid) const;

    std::string Config() const { return m_work + "/brevimo.conf"; }
    // Children spawned from now on may write files of at most `bytes` (RLIMIT_FSIZE); 0 lifts it.
    void SetFileSizeLimit(unsigned long long bytes) { m_fileSizeLimit = bytes; }
    // Children spawned from now on read `path` as standard input; empty keeps the test's own,
    // kClosedStdin starts them without one.
    void SetStdin(std::string path) { m_stdin = std::move(path); }
    const std::string& Program() const { return m_program; }
    // Where the child's stdout and stderr files are.
    const std::string& WorkDir() const { return m_work; }

    // The brevimo-cli of this build, or the one BREVIMO_TEST_CLI names.
    static std::string DefaultProgram();

private:
    std::string m_work;
    std::string m_program;
    unsigned long long m_fileSizeLimit = 0;
    std::string m_stdin;
};

}  // namespace brevimo::test
