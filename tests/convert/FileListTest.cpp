// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include "convert/driver/FileList.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::TempDir;
using test::WriteFile;

// Opens files whose content starts with "ok", with fixed facts.
class ProbeSource : public CAudioSource {
public:
    void Close() override {}
    // A file loads only if its content begins with "ok": rfind with start 0 is a prefix test, and
    // Open returning 0 counts as a failure. The fixed 65 seconds is the value DurationText turns
    // into "01:05".
    int Open(const std::string& path, int) override {
        if (test::ReadFile(path).rfind("ok", 0) != 0) return 0;
        m_durationSeconds = 65;
        m_sampleRate = 44100;
        m_bitrateKbps = 128;
        m_channels = 6;
        m_channelMode = 1;
        return 1;
    }
    // No audio is ever delivered, because the list only opens each file and reads its facts.
    int ReadChunk(PcmBlock&) override { return 0; }
};

SourceMakers ProbeMakers() {
    SourceMakers m;
    // Only the ffmpegProbe maker is filled. The other makers stay empty, so this source alone
    // decides which files load in these tests.
    m.ffmpegProbe = [] { return std::make_unique<ProbeSource>(); };
    return m;
}

TEST(FileList, DuplicatesAreSkippedSilently) {
    TempDir dir;
    WriteFile(dir / "a.wav", "ok");
    WriteFile(dir / "A.wav", "ok");
    // A symbolic link and a hard link both reach a.wav's data under new names, so neither may
    // count as a second file.
    ASSERT_EQ(::symlink((dir / "a.wav").c_str(), (dir / "link.wav").c_str()), 0);
    ASSERT_EQ(::link((dir / "a.wav").c_str(), (dir / "hard.wav").c_str()), 0);
    SourceMakers makers = ProbeMakers();
    CFileList list(makers);
    // Five paths: a.wav written twice (once with "./"), once through each link, and A.wav. Only
    // a.wav and A.wav are expected to stay, so the duplicate check goes by the file itself and not
    // by its spelling.
    list.AddFiles(
        {dir / "a.wav", dir / "./a.wav", dir / "link.wav", dir / "hard.wav", dir / "A.wav"});
    EXPECT_EQ(list.Count(), 2u);  // a.wav and A.wav are two files here
    // Skipped duplicates leave no failure message behind.
    EXPECT_EQ(list.TakeFailureMessage(), "");
    EXPECT_EQ(list.AddFile(dir / "a.wav"), AddResult::kDuplicate);
    // Removing the entry also frees its identity, so the same path is added again instead of being
    // reported as a duplicate.
    list.Remove(0);
    EXPECT_EQ(list.AddFile(dir / "a.wav"), AddResult::kAdded);
}

TEST(FileList, FailureSummaryListsTenNames) {
    TempDir dir;
    std::vector<std::string> paths;
    // Twelve files that fail to open and one that opens. The summary names only the first ten, in
    // the order they were added, and then one "<more files>..." line.
    for (int i = 0; i < 12; ++i) {
        paths.push_back(dir / ("bad" + std::to_string(i) + ".wav"));
        WriteFile(paths.back(), "junk");
    }
    paths.push_back(dir / "good.wav");
    WriteFile(paths.back(), "ok");
    SourceMakers makers = ProbeMakers();
    CFileList list(makers);
    list.AddFiles(paths);
    EXPECT_EQ(list.Count(), 1u);
    // The count still covers all twelve failures, even though only ten are named.
    EXPECT_EQ(list.FailedCount(), 12);
    std::string expected = "Failed to load the following files.\n\n";
    for (int i = 0; i < 10; ++i) expected += paths[i] + "\n";
    expected += "<more files>...\n";
    EXPECT_EQ(list.TakeFailureMessage(), expected);
}

TEST(FileList, FolderCollectionAndFilter) {
    TempDir dir;
    for (const char* f : {"top.mp3", "top.txt", "noext", "sub/b.MP3", "sub/deeper/c.mp3"}) {
        std::filesystem::create_directories(std::filesystem::path(dir / f).parent_path());
        WriteFile(dir / f, "ok");
    }
    ASSERT_EQ(::symlink((dir / "top.mp3").c_str(), (dir / "shortcut.lnk").c_str()), 0);
    // sub/loop points back at the top folder, which makes a cycle the walk has to stop.
    ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "sub/loop").c_str()), 0);

    Settings s;
    // Six entries: the five written files plus shortcut.lnk. The walk does not descend into
    // sub/loop a second time.
    EXPECT_EQ(CollectFolder(dir.path(), s).size(), 6u)
        << "filter off: every file, links as they are";

    s.EnableExtFilter = 1;
    s.FilterExts = "mp3";
    RebuildExtFilter(s);
    // With the filter on, b.MP3 matches "mp3" whatever its case. top.mp3 appears twice because
    // shortcut.lnk is listed as its target.
    EXPECT_EQ(CollectFolder(dir.path(), s),
              (std::vector<std::string>{dir / "top.mp3", dir / "top.mp3", dir / "sub/b.MP3",
                                        dir / "sub/deeper/c.mp3"}))
        << "the link is replaced by its target; the link back to the top is not followed again";
    // A name with no extension is refused when the filter is on.
    EXPECT_EQ(AcceptPath(dir / "noext", s), "");
}

// Links to folders are followed like folders; a folder reached again, through a second link or
// a loop, is collected once.
TEST(FileList, LinkedFoldersAreFollowedOnce) {
    TempDir dir;
    for (const char* f : {"music/x.mp3", "music/sub/y.mp3", "top/own.mp3"}) {
        std::filesystem::create_directories(std::filesystem::path(dir / f).parent_path());
        WriteFile(dir / f, "ok");
    }
    // Pairs are target then link. "../music" is resolved from top/, so "m" and "again" both reach
    // music. "loop" points back to top itself, and "self" points to its own folder.
    for (const auto& [target, link] : std::vector<std::pair<std::string, std::string>>{
             {dir / "music", dir / "top/again"},
             {"../music", dir / "top/m"},
             {dir / "top", dir / "top/loop"},
             {dir / "top/loop2", dir / "top/loop1"},  // a loop of links alone: nothing to stat
             {dir / "top/loop1", dir / "top/loop2"},
             {dir / "music/sub", dir / "music/sub/self"},
         })
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
    Settings s;
    // loop1 and loop2 resolve to nothing and stay as plain entries. The files of top come before
    // the linked folders' contents, and music is collected once under "again", the name reached
    // first, so "m", "loop" and "self" add nothing.
    EXPECT_EQ(CollectFolder(dir / "top", s),
              (std::vector<std::string>{dir / "top/loop1", dir / "top/loop2", dir / "top/own.mp3",
                                        dir / "top/again/x.mp3", dir / "top/again/sub/y.mp3"}));
}

TEST(FileList, CellTexts) {
    // 3725 s is 1 h 2 min 5 s. Under an hour, minutes are padded to two digits, and zero gives an
    // empty cell.
    EXPECT_EQ(DurationText(3725), "1:02:05");
    EXPECT_EQ(DurationText(65), "01:05");
    EXPECT_EQ(DurationText(0), "");
    EXPECT_EQ(BitrateText(128), "128 kbps");
    EXPECT_EQ(BitrateText(0), "");
    EXPECT_EQ(FrequencyText(44100), "44100 Hz");
    // Columns are typeCode, channel count, channel mode, and the expected text. For code 2000 the
    // count decides the text: 0 or 1 is Mono, 6 is 5.1, and other counts are shown as numbers. For
    // code 1000 the mode decides the text, and mode 4 with one channel gives nothing.
    const std::tuple<int, int, int, const char*> channels[] = {
        {2000, 0, 4, "Mono"},         {2000, 1, 4, "Mono"}, {2000, 2, 4, "Stereo"},
        {2000, 6, 4, "5.1"},          {2000, 3, 4, "3"},    {1000, 2, 1, "J-Stereo"},
        {1000, 2, 2, "Dual Channel"}, {1000, 1, 4, ""},
    };
    for (const auto& [code, count, mode, text] : channels) {
        FileEntry e;
        e.typeCode = code;
        e.channels = count;
        e.channelMode = mode;
        EXPECT_EQ(ChannelsText(e), text) << code << " " << count << " " << mode;
    }
}

}  // namespace
}  // namespace brevimo
