// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/driver/TargetNaming.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/PathUtils.h"

namespace brevimo {

std::string SourceFolderTree(const std::string& source) {
    std::string tree;
    const auto slash = source.rfind('/');
    if (slash == std::string::npos) return tree;
    // Only the folder part is split. Empty, "." and ".." pieces are skipped: "a/../b/x.wav" gives
    // "a/b/".
    for (const std::string& piece : SplitText(std::string_view(source).substr(0, slash), '/')) {
        // ".." would climb out of the custom folder.
        if (piece.empty() || piece == "." || piece == "..") continue;
        tree += piece;
        tree += '/';
    }
    return tree;
}

namespace {

std::string StemOf(const std::string& name) {
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

std::string FolderPart(const std::string& path) {
    return path.substr(0, path.size() - FileNameOf(path).size());
}

}  // namespace

std::string TargetBase(const std::string& source, const std::string& customFolder, bool keepTree) {
    const std::string stem = StemOf(FileNameOf(source));
    // "/m/a/x.wav" with no custom folder gives "/m/a/x". With "/out" and keepTree set, it gives
    // "/out/m/a/x".
    if (customFolder.empty()) return FolderPart(source) + stem;
    std::string base = customFolder;
    if (base.back() != '/') base += '/';
    if (keepTree) base += SourceFolderTree(source);
    return base + stem;
}

std::string NumberingBase(const std::string& source, const std::string& target) {
    return FolderPart(target) + StemOf(FileNameOf(source));
}

std::string NumberedTarget(const std::string& base, const std::string& ext,
                           const std::function<bool(const std::string& name)>& take) {
    constexpr int kLastNumber = 999999;
    std::string name;
    // If `take` refuses all numbers, the result is still the base_999999 name last offered.
    for (int k = 1; k <= kLastNumber; ++k) {
        name = base + "_" + std::to_string(k) + ext;
        if (take(name)) break;
    }
    return name;
}

bool FolderCouldBeCreated(const std::string& folder) {
    std::string at = folder;
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    struct stat st;
    // An existing path counts only if it is a folder, and its permissions are not checked. A
    // missing path needs its first existing ancestor to be a folder with write and search access.
    if (::stat(at.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Missing: the first level that exists must be a folder we may add to.
    for (;;) {
        const auto slash = at.rfind('/');
        if (slash == std::string::npos)
            at = ".";
        else
            at = slash == 0 ? "/" : at.substr(0, slash);
        if (::stat(at.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) && ::access(at.c_str(), W_OK | X_OK) == 0;
        // Reaching "/" or "." without finding any existing level gives false.
        if (at == "/" || at == ".") return false;
    }
}

bool FileCouldBeCreated(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat st;
    // An existing parent folder must allow adding entries. A missing one is judged by
    // FolderCouldBeCreated.
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
    return FolderCouldBeCreated(folder);
}

}  // namespace brevimo
