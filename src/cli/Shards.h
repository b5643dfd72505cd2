// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// --shard K/N: which inputs this machine converts. A file's share follows from its own name
// alone, so that files added or removed later, the order of the arguments and the place where a
// machine mounts the library leave every other file where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevimo {

struct Settings;

struct ShardInput {
    std::string path;      // absolute
    std::string relative;  // below the folder argument it came from; empty for a named file
};

// FNV-1a, 64 bits, over the bytes of the name. Never change it: the shares of a library that is
// half converted would move.
uint64_t ShareHash(std::string_view relative);

// The share (0 .. n-1) of a file with this relative path; by its folder when albums must stay
// together (album ReplayGain).
int ShareOf(std::string_view relative, int n, bool byFolder);

// The longest folder that holds every one of `paths` ("/" at least for absolute paths).
std::string CommonFolder(const std::vector<std::string>& paths);

// Share k of n: second names of one file dropped (whatever the argument order), named files
// keyed below the folder common to them, the share's paths in path order. `total` gets the
// number of inputs before sharding.
std::vector<std::string> TakeShare(std::vector<ShardInput> inputs, int k, int n, bool byFolder,
                                   size_t& total);

// The exists rule of a shard run, unless -s names one: a share that is run again must neither
// fail on nor copy its own earlier outputs.
void ApplyShardDefaults(Settings& settings, const std::vector<std::string>& sets);

}  // namespace brevimo
