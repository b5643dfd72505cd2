// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Shards.h"

#include <algorithm>
#include <unordered_set>

#include "convert/driver/FileList.h"
#include "settings/Settings.h"

namespace brevimo {

uint64_t ShareHash(std::string_view relative) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : relative) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

int ShareOf(std::string_view relative, int n, bool byFolder) {
    if (byFolder) {
        const auto slash = relative.rfind('/');
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
    }
    return static_cast<int>(ShareHash(relative) % static_cast<uint64_t>(n));
}

std::string CommonFolder(const std::vector<std::string>& paths) {
    if (paths.empty()) return {};
    auto folderOf = [](const std::string& p) {
        const auto slash = p.rfind('/');
        return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    };
    std::string common = folderOf(paths.front());
    for (const std::string& path : paths) {
        const std::string folder = folderOf(path);
        size_t same = 0;
        while (same < common.size() && same < folder.size() && common[same] == folder[same]) ++same;
        // Back to the last whole folder name.
        while (same > 0 && common[same - 1] != '/') --same;
        common.resize(same);
    }
    return common;
}

std::vector<std::string> TakeShare(std::vector<ShardInput> inputs, int k, int n, bool byFolder,
                                   size_t& total) {
    std::vector<std::string> named;
    for (const ShardInput& in : inputs)
        if (in.relative.empty()) named.push_back(in.path);
    const std::string common = CommonFolder(named);
    for (ShardInput& in : inputs)
        if (in.relative.empty()) in.relative = in.path.substr(common.size());
    // Sorted first, so that the name kept of a file with two does not depend on the arguments.
    std::sort(inputs.begin(), inputs.end(), [](const ShardInput& a, const ShardInput& b) {
        return a.path != b.path ? a.path < b.path : a.relative < b.relative;
    });
    std::unordered_set<std::string> seen;
    std::vector<std::string> mine;
    total = 0;
    for (const ShardInput& in : inputs) {
        if (!seen.insert(SameFileKey(in.path)).second) continue;
        ++total;
        if (ShareOf(in.relative, n, byFolder) == k) mine.push_back(in.path);
    }
    return mine;
}

void ApplyShardDefaults(Settings& settings, const std::vector<std::string>& sets) {
    for (const std::string& set : sets)
        if (set.rfind("TargetExistsOpt=", 0) == 0) return;
    // A rerun converts what is missing or changed and never makes a second copy of its own work.
    settings.TargetExistsOpt = kExistsUpdate;
}

}  // namespace brevimo
