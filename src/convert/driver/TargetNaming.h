// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where a source's output goes, and the numbered names a taken target moves on to.
#pragma once

#include <functional>
#include <string>

namespace brevimo {

// The source's own folders as a relative path with a trailing separator ("music/album/" for
// "/music/album/x.wav"): the root and empty pieces dropped, every other character kept, since
// on Linux ':' is an ordinary character of file and folder names. Empty for a file at the root.
std::string SourceFolderTree(const std::string& source);

// The target path without its extension. With an empty customFolder it sits beside the source;
// otherwise in customFolder, and below it the source's folder tree when keepTree is set.
std::string TargetBase(const std::string& source, const std::string& customFolder, bool keepTree);

// The base of the numbered names of `target`, the output of `source`: the target's folder and
// the source's name without its extension.
std::string NumberingBase(const std::string& source, const std::string& target);

// A taken target moves on to the first free numbered name, base_1.ext, base_2.ext, ...: `take`
// is offered each in turn until it accepts one (or the numbers run out), and that last name
// offered is returned.
std::string NumberedTarget(const std::string& base, const std::string& ext,
                           const std::function<bool(const std::string& name)>& take);

// What a dry run asks instead of creating: a folder exists, or the nearest existing folder above
// it lets us make entries; a file's folder could be made and lets us add the file.
bool FolderCouldBeCreated(const std::string& folder);
bool FileCouldBeCreated(const std::string& path);

}  // namespace brevimo
