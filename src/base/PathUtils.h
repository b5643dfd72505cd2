// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// File-system and text helpers shared by the engine and both front ends. Paths are native,
// UTF-8, '/'-separated; "file name" is the part after the last separator. base/ is the bottom
// of the engine and includes nothing of ours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevimo {

// Folder of the running executable, with a trailing separator; empty when it cannot be read.
std::string ProgramFolder();

// Any directory entry at `path`: a file, a folder, or a link (also one that leads nowhere).
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
bool FolderExistsOrCreate(const std::string& path, bool create);
// Creates every missing level from the root down; fails when a level exists as a file.
bool CreateFolderPath(const std::string& path);

std::string FileNameOf(const std::string& path);
// From the last '.' of the file name, dot included; empty when the name has none.
std::string ExtensionOf(const std::string& path);

std::optional<uint64_t> FileSize(const std::string& path);

// Every piece between separators, empty ones included; an empty text gives no pieces.
std::vector<std::string> SplitText(std::string_view text, char separator);

std::string ToLowerAscii(std::string_view text);

// Two paths name the same file: equal canonical paths, or the same inode.
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace brevimo
