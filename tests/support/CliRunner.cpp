// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CliRunner.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "support/TestSupport.h"

namespace brevimo::test {

// BREVIMO_TEST_CLI runs the CLI tests against another build, e.g. to see a new test fail on the
// build before a fix.
std::string CliRunner::DefaultProgram() {
    const char* other = std::getenv("BREVIMO_TEST_CLI");
    return other && *other ? other : BREVIMO_CLI_PATH;
}

CliRunner::CliRunner(std::string workDir, std::string program)
    : m_work(std::move(workDir)), m_program(program.empty() ? DefaultProgram() : program) {
    std::filesystem::create_directories(m_work + "/home");
}

pid_t CliRunner::Spawn(const std::vector<std::string>& args) const {
    // Everything the child needs is built before the fork.
    const std::string out = m_work + "/stdout", err = m_work + "/stderr", home = m_work + "/home";
    const std::string config = home + "/.config", documents = home + "/Documents";
    std::vector<std::string> all{m_program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid == 0) {
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(99);
        if (m_stdin == kClosedStdin)
            ::close(STDIN_FILENO);
        else if (!m_stdin.empty() && !freopen(m_stdin.c_str(), "r", stdin))
            _exit(96);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
        if (m_fileSizeLimit) {
            // The signal's disposition is left as it is: the program must cope itself.
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = m_fileSizeLimit;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(97);
        }
        execv(argv[0], argv.data());
        _exit(98);
    }
    return pid;
}

CliResult CliRunner::Wait(pid_t pid) const {
    int status = 0;
    ::waitpid(pid, &status, 0);
    CliResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(m_work + "/stdout");
    r.err = ReadFile(m_work + "/stderr");
    return r;
}

CliResult CliRunner::Run(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"--config", Config()};
    all.insert(all.end(), args.begin(), args.end());
    return Wait(Spawn(all));
}

size_t OpenFilesIn(pid_t pid, const std::string& folder) {
    // A file open twice (the driver's descriptor and the writer's) counts once.
    std::set<std::pair<dev_t, ino_t>> files;
    std::error_code ec;
    for (auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code linkError;
        const std::string to = std::filesystem::read_symlink(fd.path(), linkError).string();
        struct stat st;
        if (!linkError && to.rfind(folder + "/", 0) == 0 && ::stat(fd.path().c_str(), &st) == 0)
            files.insert({st.st_dev, st.st_ino});
    }
    return files.size();
}

}  // namespace brevimo::test
