// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The output folder's index of the update rule, and the settings it tells apart.
#include <gtest/gtest.h>

#include <fstream>

#include "convert/driver/MirrorIndex.h"
#include "settings/OutputShaping.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::TempDir;

MirrorRecord Made(const std::string& output, const std::string& source, int64_t size) {
    return {output, source, {size, 1700000000, 123456789}, "abc", {size / 2, 1700000001, 5}};
}

// Records survive a reload, whatever bytes the paths hold; a later record of an output replaces
// the earlier one, and an erased output is gone.
TEST(MirrorIndexTest, RecordsReloadWithOddPaths) {
    TempDir dir;
    {
        CMirrorIndex index(dir.path());
        index.Load();
        ASSERT_TRUE(index.Put(Made("a/1.mp3", "/m/1.flac", 10)));
        ASSERT_TRUE(index.Put(Made("tab\there\\x\nnl.mp3", "/m/odd\tname\r.flac", 20)));
        ASSERT_TRUE(index.Put(Made("b/2.mp3", "/m/2.flac", 30)));
        ASSERT_TRUE(index.Put(Made("a/1.mp3", "/m/1.flac", 40)));
        ASSERT_TRUE(index.Erase("b/2.mp3"));
    }
    for (bool compacted : {false, true}) {
        CMirrorIndex index(dir.path() + "/");
        index.Load();
        if (compacted) {
            ASSERT_TRUE(index.Compact());
        }
        EXPECT_EQ(index.All().size(), 2u);
        const auto one = index.ForOutput("a/1.mp3");
        ASSERT_TRUE(one);
        EXPECT_EQ(one->sourceStamp.size, 40);
        EXPECT_EQ(one->sourceStamp.nanoseconds, 123456789);
        EXPECT_EQ(one->outputStamp, (FileStamp{20, 1700000001, 5}));
        EXPECT_FALSE(index.ForOutput("b/2.mp3"));
        const auto odd = index.ForSource("/m/odd\tname\r.flac");
        ASSERT_EQ(odd.size(), 1u);
        EXPECT_EQ(odd[0].output, "tab\there\\x\nnl.mp3");
        EXPECT_EQ(index.Relative(dir.path() + "/a/1.mp3"), "a/1.mp3");
        EXPECT_EQ(index.Relative("/elsewhere/a/1.mp3"), "");
    }
}

// A run killed while writing a line leaves it cut short: that line is ignored, the ones before
// and after it are read, and a changed byte fails the checksum.
TEST(MirrorIndexTest, TornAndDamagedLinesAreIgnored) {
    TempDir dir;
    CMirrorIndex first(dir.path());
    first.Load();
    ASSERT_TRUE(first.Put(Made("kept.mp3", "/m/kept.flac", 1)));
    ASSERT_TRUE(first.Put(Made("damaged.mp3", "/m/damaged.flac", 2)));
    const std::string file = dir / kMirrorIndexName;
    std::string text = test::ReadFile(file);
    text.replace(text.find("/m/damaged"), 3, "/x/");
    text += "o\tcut.mp3\t/m/cut.fl";  // no end: the process died here
    test::WriteFile(file, text);
    CMirrorIndex second(dir.path());
    second.Load();
    ASSERT_TRUE(second.Put(Made("after.mp3", "/m/after.flac", 3)));
    CMirrorIndex third(dir.path());
    third.Load();
    EXPECT_TRUE(third.ForOutput("kept.mp3"));
    EXPECT_TRUE(third.ForOutput("after.mp3"));
    EXPECT_FALSE(third.ForOutput("damaged.mp3"));
    EXPECT_FALSE(third.ForOutput("cut.mp3"));
    EXPECT_EQ(third.All().size(), 2u);
}

// Two runs sharing one output folder: each rewrite keeps the other's records.
TEST(MirrorIndexTest, CompactKeepsAnotherRunsRecords) {
    TempDir dir;
    CMirrorIndex a(dir.path()), b(dir.path());
    a.Load();
    b.Load();
    ASSERT_TRUE(a.Put(Made("a.mp3", "/m/a.flac", 1)));
    ASSERT_TRUE(b.Put(Made("b.mp3", "/m/b.flac", 2)));
    ASSERT_TRUE(a.Compact());
    ASSERT_TRUE(b.Put(Made("c.mp3", "/m/c.flac", 3)));
    ASSERT_TRUE(b.Compact());
    CMirrorIndex check(dir.path());
    check.Load();
    EXPECT_EQ(check.All().size(), 3u);
}

// A run sees what another run into the same folder recorded after it read the index, once it
// asks again; asking again with nothing new keeps its own records.
TEST(MirrorIndexTest, RefreshSeesAnotherRunsNewRecords) {
    TempDir dir;
    CMirrorIndex a(dir.path()), b(dir.path());
    a.Load();
    b.Load();
    ASSERT_TRUE(a.Put(Made("a.mp3", "/m/a.flac", 1)));
    ASSERT_TRUE(b.Put(Made("b.mp3", "/m/b.flac", 2)));
    EXPECT_FALSE(a.ForOutput("b.mp3"));
    a.Refresh();
    ASSERT_TRUE(a.ForOutput("b.mp3"));
    EXPECT_EQ(a.ForOutput("b.mp3")->source, "/m/b.flac");
    EXPECT_TRUE(a.ForOutput("a.mp3"));
    a.Refresh();
    EXPECT_EQ(a.All().size(), 2u);
}

// The settings an output was made with: what shapes its bytes counts, where it goes does not,
// and another format's options do not.
TEST(MirrorIndexTest, OutputShapingSettings) {
    Settings base;
    base.OutputFormat = kFormatMp3;
    const std::string text = OutputShapingText(base);
    struct Case {
        const char* name;
        const char* value;
        bool shapes;
    } cases[] = {
        {"MP3BitRate", "192", true},
        {"AmplifyMp3Coeff", "150", true},
        {"MonoType", "1", true},
        {"MP3Tag/Artist", "Me", true},
        {"MP3ID3TagType", "0", true},
        {"PictureSizeLimit", "64", true},
        {"ReplayGainMode", "1", true},
        {"OutputFormat", "4000", true},
        {"OGGBitRate", "192", false},
        {"FLACTag/Artist", "Me", false},
        {"DestSpecifiedFolder", "/x", false},
        {"TargetExistsOpt", "44", false},
        {"OutputNamePattern", "{title}", false},
        {"SafeFileNames", "1", false},
        {"KeepSourceTime", "1", false},
        {"SimultaneousConversions", "3", false},
    };
    for (const Case& c : cases) {
        Settings changed = base;
        ASSERT_TRUE(SetSettingByName(changed, c.name, c.value)) << c.name;
        EXPECT_EQ(OutputShapingText(changed) != text, c.shapes) << c.name;
    }
}

}  // namespace
}  // namespace brevimo
