// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Adding files through the real brevimo-cli binary when a folder holds more than files: pipes,
// sockets, devices and links that lead nowhere are reported, never opened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/PathUtils.h"
#include "platform/DecodeFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Result = test::CliResult;

// Waits at most `seconds` for the child; one still running then is killed, so a hang shows as
// a failure (code 128 + SIGKILL) instead of blocking the suite.
Result WaitAtMost(const test::CliRunner& cli, pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            return cli.Wait(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = test::ReadFile(cli.WorkDir() + "/stdout");
    r.err = test::ReadFile(cli.WorkDir() + "/stderr");
    return r;
}

// The first column of each printed line: the paths that were listed or converted.
std::string Paths(const std::string& out) {
    std::string paths;
    for (const std::string& line : SplitText(out, '\n'))
        if (!line.empty()) paths += line.substr(0, line.find('\t')) + "\n";
    return paths;
}

// A listening Unix socket at `path`; closed by the caller.
int MakeSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    return fd;
}

TEST(SpecialFilesCliTest, OnlyRegularFilesAreOpened) {
    // Short paths: a socket's path has room for about 100 bytes.
    TempDir dir;
    test::CliRunner cli(dir.path());
    fs::create_directories(dir / "in/sub");
    test::WriteTone(dir / "in/a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 800);
    ASSERT_EQ(::mkfifo((dir / "in/pipe.wav").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "in/sub/pipe.mp3").c_str(), 0644), 0);
    const int sock = MakeSocket(dir / "in/s.wav");
    fs::create_symlink(dir / "in/gone.wav", dir / "in/broken.wav");
    fs::create_symlink("/dev/zero", dir / "in/zero.wav");
    fs::create_symlink(dir / "in/a.wav", dir / "in/sub/link.wav");  // a link to a file counts

    const std::string config = "--config=" + cli.Config();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out, err;  // out: the first column of each line, load failures first
    };
    const std::string failed = "Failed to load the following files.\n\n";
    const Case cases[] = {
        {{config, "-l", dir / "in"},
         1,
         (dir / "in/broken.wav") + "\n" + (dir / "in/pipe.wav") + "\n" + (dir / "in/s.wav") + "\n" +
             (dir / "in/zero.wav") + "\n" + (dir / "in/sub/pipe.mp3") + "\n" + (dir / "in/a.wav") +
             "\n",
         failed + (dir / "in/broken.wav") + "\n" + (dir / "in/pipe.wav") + "\n" +
             (dir / "in/s.wav") + "\n" + (dir / "in/zero.wav") + "\n" + (dir / "in/sub/pipe.mp3") +
             "\n"},
        // Given by name, a pipe fails the same way.
        {{config, "-l", dir / "in/pipe.wav", dir / "in/sub/link.wav"},
         1,
         (dir / "in/pipe.wav") + "\n" + (dir / "in/sub/link.wav") + "\n",
         failed + (dir / "in/pipe.wav") + "\n"},
        {{config, "-f", "wav", "-o", dir / "out", dir / "in/sub"},
         1,
         (dir / "in/sub/pipe.mp3") + "\n" + (dir / "in/sub/link.wav") + "\n",
         failed + (dir / "in/sub/pipe.mp3") + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Result r = WaitAtMost(cli, cli.Spawn(c.args), 30);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(Paths(r.out), c.out);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(test::ReadWav(dir / "out/link.wav").frames, 800);
    ::close(sock);
}

}  // namespace
}  // namespace brevimo
