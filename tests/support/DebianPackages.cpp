// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/DebianPackages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/PathUtils.h"
#include "support/TestSupport.h"

namespace brevimo::test {

namespace fs = std::filesystem;

namespace {

// The package's folder, or the fetch script's reason for not having it.
struct Fetched {
    std::string folder;
    std::string reason;
};

// Each package is fetched at most once per test process. The outcome, including a failure and its
// reason, is kept in `done`. A later call for the same package returns that copy without running
// the script again. The lock stays held while the script runs, so tests fetching at the same time
// wait in turn.
Fetched Fetch(const std::string& package) {
    static std::mutex mu;
    static std::map<std::string, Fetched> done;
    std::lock_guard lock(mu);
    if (auto it = done.find(package); it != done.end()) return it->second;
    // The cache sits two levels above the CLI binary. For example, /b/bin/brevimo-cli gives
    // /b/test-cache.
    const fs::path cache = fs::path(BREVIMO_CLI_PATH).parent_path().parent_path() / "test-cache";
    const std::string script = std::string(BREVIMO_SOURCE_DIR) + "/tests/data/fetch-deb.sh";
    TempDir scratch;
    const std::string log = scratch / "fetch.log";
    // The script's stdin comes from /dev/null so it can never wait on the test's input. Its
    // combined output goes to a scratch log that is read only when the script fails.
    const std::string command = "'" + script + "' '" + package + "' '" + cache.string() + "' >'" +
                                log + "' 2>&1 </dev/null";
    Fetched f;
    if (std::system(command.c_str()) == 0) {
        f.folder = (cache / package).string();
    } else {
        // Trailing newlines are stripped so the log text fits inside the parentheses of a one-line
        // reason.
        f.reason = ReadFile(log);
        while (!f.reason.empty() && f.reason.back() == '\n') f.reason.pop_back();
        f.reason = "Debian package " + package + " not available (" + f.reason + ")";
    }
    done.emplace(package, f);
    return f;
}

}  // namespace

PackageFiles DebianPackageFiles(const std::string& package,
                                const std::vector<std::string>& extensions) {
    PackageFiles result;
    const Fetched f = Fetch(package);
    if (f.folder.empty()) {
        result.reason = f.reason;
        return result;
    }
    // Only each file's extension is lower-cased, so an entry in `extensions` matches only if it is
    // itself lower case. For example, "SONG.MOD" matches ".mod".
    for (const auto& entry : fs::recursive_directory_iterator(f.folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = ToLowerAscii(ExtensionOf(entry.path().string()));
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
            result.files.push_back(entry.path().string());
    }
    // Sorting makes the order independent of the order in which the directory is walked.
    std::sort(result.files.begin(), result.files.end());
    // A package that was fetched but has no matching file still gets a reason, so a test can skip
    // on it.
    if (result.files.empty()) result.reason = "Debian package " + package + " holds no such files";
    return result;
}

}  // namespace brevimo::test
