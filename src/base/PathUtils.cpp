// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/PathUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

namespace brevimo {

namespace fs = std::filesystem;

// Reads the /proc/self/exe link: "/usr/bin/brevimo" gives "/usr/bin/", the slash kept so a file
// name can be appended.
std::string ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::string s = exe.string();
    auto slash = s.rfind('/');
    if (slash == std::string::npos) return {};
    return s.substr(0, slash + 1);
}

bool FileExists(const std::string& path) {
    // lstat: a link whose target is gone still occupies its name.
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderExistsOrCreate(const std::string& path, bool create) {
    if (FolderExists(path)) return true;
    return create && CreateFolderPath(path);
}

// Makes every prefix that ends before a '/', then the whole path: "/a/b/c" makes "/a", "/a/b",
// "/a/b/c"; starting at 1 skips the root's own slash, and a trailing slash leaves the last call
// nothing, as the loop already made that level.
bool CreateFolderPath(const std::string& path) {
    if (path.empty()) return false;
    auto makeLevel = [](const std::string& level) {
        if (level.empty() || FolderExists(level)) return true;
        if (::mkdir(level.c_str(), 0777) == 0) return true;
        // mkdir fails with EEXIST when the level appeared since the check; only a folder there
        // counts as success, a file there does not.
        return errno == EEXIST && FolderExists(level);
    };
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/' && !makeLevel(path.substr(0, i))) return false;
    }
    return makeLevel(path.back() == '/' ? std::string() : path);
}

std::string FileNameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Searches only the file name, so "v1.2/notes" gives empty and "a.tar.gz" gives ".gz".
std::string ExtensionOf(const std::string& path) {
    std::string name = FileNameOf(path);
    auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::optional<uint64_t> FileSize(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

// With npos as the length, substr takes the rest: "a,,b" gives "a", "", "b" and "a," gives "a",
// "".
std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    size_t start = 0;
    for (;;) {
        size_t sep = text.find(separator, start);
        pieces.emplace_back(text.substr(start, sep == std::string_view::npos ? sep : sep - start));
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    return pieces;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    // equivalent fails if either path is missing; weakly_canonical then resolves the part that
    // exists and keeps the rest as written, so a file not yet made can still match; on an error
    // the plain strings decide.
    if (fs::equivalent(a, b, ec)) return true;
    fs::path ca = fs::weakly_canonical(a, ec);
    if (ec) return a == b;
    fs::path cb = fs::weakly_canonical(b, ec);
    if (ec) return a == b;
    return ca == cb;
}

}  // namespace brevimo
