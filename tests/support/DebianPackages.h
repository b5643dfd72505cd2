// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Real-world files from Debian packages (tracker music, MIDI files, sounds of games) for tests
// that must see what users have, not only what our own writers make. A package is fetched once
// per build tree by tests/data/fetch-deb.sh into <build>/test-cache/.
#pragma once

#include <string>
#include <vector>

namespace brevimo::test {

struct PackageFiles {
    std::vector<std::string> files;  // sorted paths
    std::string reason;              // why there are none: the package could not be had
};

// The package's files whose extension is one of `extensions` (lower case, with the dot;
// compared without regard to case). A test skips with `reason` when files is empty.
PackageFiles DebianPackageFiles(const std::string& package,
                                const std::vector<std::string>& extensions);

}  // namespace brevimo::test
