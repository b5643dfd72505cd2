// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/PathUtils.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

// ExtensionOf only looks past the last dot of the final name, so a dot in a folder name gives
// nothing. A trailing dot gives ".".
TEST(PathUtils, PartsOfAPath) {
    EXPECT_EQ(FileNameOf("/a/b/c.mp3"), "c.mp3");
    EXPECT_EQ(FileNameOf("plain"), "plain");
    EXPECT_EQ(ExtensionOf("/x.y/name"), "");
    EXPECT_EQ(ExtensionOf("/m/name.tar.gz"), ".gz");
    EXPECT_EQ(ExtensionOf("/m/name."), ".");
    EXPECT_EQ(SplitText("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    // Empty text gives no pieces, but a lone separator gives two empty ones.
    EXPECT_EQ(SplitText("", ','), std::vector<std::string>{});
    EXPECT_EQ(SplitText(",", ','), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(ProgramFolder().back(), '/');
}

TEST(PathUtils, CreateFolderPath) {
    test::TempDir dir;
    // A trailing slash is accepted, and the missing parent folders are created.
    EXPECT_TRUE(CreateFolderPath(dir / "a/b/"));
    EXPECT_TRUE(FolderExists(dir / "a/b"));
    EXPECT_TRUE(CreateFolderPath(dir / "a/b"));  // already there
    test::WriteFile(dir / "file", "x");
    // Fails when a part of the path is a regular file.
    EXPECT_FALSE(CreateFolderPath(dir / "file/sub"));
    // With false, a missing folder is reported and not created.
    EXPECT_FALSE(FolderExistsOrCreate(dir / "c", false));
    EXPECT_TRUE(FolderExistsOrCreate(dir / "c", true));
    EXPECT_TRUE(FileExists(dir / "file"));
    EXPECT_FALSE(FolderExists(dir / "file"));
    EXPECT_EQ(FileSize(dir / "file"), 1u);
    // A missing file's size tests false.
    EXPECT_FALSE(FileSize(dir / "missing"));
}

TEST(PathUtils, SameFile) {
    test::TempDir dir;
    test::WriteFile(dir / "Song.wav", "x");
    test::WriteFile(dir / "song.wav", "y");
    EXPECT_TRUE(IsSameFile(dir / "Song.wav", dir / "./Song.wav"));
    // Relies on a case-sensitive file system, where both files exist side by side.
    EXPECT_FALSE(IsSameFile(dir / "Song.wav", dir / "song.wav"));  // letter case matters here
    EXPECT_FALSE(IsSameFile(dir / "Song.wav", dir / "missing.wav"));
}

}  // namespace
}  // namespace brevimo
