// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ImageFixtures.h"
#include "support/TestSupport.h"
#include "tags/PictureRules.h"
#include "tags/TagFill.h"

namespace brevimo {
namespace {

using test::TempDir;
using test::WriteFile;

// The cases show the precedence. Names rank cover, then folder, then front, whatever the
// extension. Within a name, jpg beats jpeg beats png. Matching ignores case, but an exact
// lowercase name wins over one in another case (Cover.jpg beside cover.jpg). Other names, gif
// files and extra suffixes are not covers.
TEST(FolderCover, NamesInAnyCaseAndInOrder) {
    struct Case {
        std::vector<std::string> files;
        std::string expected;  // empty: no cover
    };
    const Case cases[] = {
        {{"cover.jpg"}, "cover.jpg"},
        {{"COVER.JPG"}, "COVER.JPG"},
        {{"Folder.Jpeg"}, "Folder.Jpeg"},
        {{"front.PNG"}, "front.PNG"},
        {{"front.jpg", "folder.png"}, "folder.png"},
        {{"folder.jpg", "cover.png"}, "cover.png"},
        {{"cover.png", "cover.jpeg", "cover.jpg"}, "cover.jpg"},
        {{"Cover.jpg", "cover.jpg"}, "cover.jpg"},
        {{"album.jpg", "cover.gif", "back.jpg", "cover.jpg.txt"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The song file is written here, but a later check passes a name with no file behind it,
        // so only the folder of the path matters.
        WriteFile(dir / "song.wav", "RIFF");
        for (const std::string& f : c.files) WriteFile(dir / f, "x");
        const std::string found = FindFolderCover(dir / "song.wav");
        // A found cover is reported as the full path in the song's folder, and no cover as "".
        EXPECT_EQ(found, c.expected.empty() ? "" : dir / c.expected)
            << testing::PrintToString(c.files);
    }
    // A folder called cover.jpg is no picture.
    TempDir dir;
    // A folder named cover.jpg is skipped, so the lower-ranked front.jpg is the one found.
    std::filesystem::create_directory(dir / "cover.jpg");
    WriteFile(dir / "front.jpg", "x");
    EXPECT_EQ(FindFolderCover(dir / "song.wav"), dir / "front.jpg");
    // The folder changes between two files: the second one sees it.
    WriteFile(dir / "Cover.png", "x");
    // Nothing is remembered between calls: a picture added later is found for another song, and
    // after both pictures are removed the same folder yields "".
    EXPECT_EQ(FindFolderCover(dir / "other.wav"), dir / "Cover.png");
    std::filesystem::remove(dir / "Cover.png");
    std::filesystem::remove(dir / "front.jpg");
    EXPECT_EQ(FindFolderCover(dir / "song.wav"), "");
}

// A source that holds one picture of its own.
class PicturedSource : public CAudioSource {
public:
    // Opens without reading audio. Its tags give a title and one front picture (type 3) with its
    // own bytes, so tests can tell the source's picture from the record's.
    void Close() override {}
    int Open(const std::string&, int) override { return 1; }
    int ReadChunk(PcmBlock&) override { return 0; }
    bool GetTags(TagRecord& tags) override {
        tags.title = "Own";
        tags.pictures.push_back(
            {.type = 3, .mime = "image/png", .description = "own", .data = "own picture bytes"});
        return true;
    }
};

// Cover.JPG is a 40×30 JPEG and chosen.png a 20×20 PNG. Their bytes stay in members so tests can
// check which one ended up in the record. The upper-case name needs the case-blind match.
struct PictureFolder {
    TempDir dir;
    std::string cover = test::MakeJpeg(40, 30, false);
    std::string chosen = test::MakePng(20, 20, false);
    PictureFolder() {
        WriteFile(dir / "song.wav", "RIFF");
        WriteFile(dir / "Cover.JPG", cover);
        WriteFile(dir / "chosen.png", chosen);
    }
    std::string Song() const { return dir / "song.wav"; }
};

// Read across the table: with custom tags, PictureSource 0 keeps the record's picture or else
// takes the source's, 1 takes the chosen file even over an own picture, and 2 gives none. With
// transferred tags, PictureSource is ignored and the folder cover fills an empty record only when
// FolderCoverPicture is on. Without tags, nothing is ever kept.
TEST(PictureRules, SourceOfThePictureByTagModeAndPictureSource) {
    PictureFolder folder;
    const TagRecord::Picture own{
        .type = 4, .mime = "image/jpeg", .description = "back", .data = "record's own"};
    enum What { kNone, kOwn, kCover, kChosen, kFromSource };
    struct Case {
        const char* name;
        int tagType;
        int pictureSource;
        bool recordHasPicture;
        int folderCover;
        What expected;
    };
    const Case cases[] = {
        {"custom, own picture", kTagsCustom, 0, true, 1, kOwn},
        {"custom, own from the source", kTagsCustom, 0, false, 1, kFromSource},
        {"custom, image file", kTagsCustom, 1, true, 1, kChosen},
        {"custom, none", kTagsCustom, 2, true, 1, kNone},
        {"transfer, own picture", kTagsFromSource, 0, true, 1, kOwn},
        {"transfer, folder cover", kTagsFromSource, 2, false, 1, kCover},
        {"transfer, folder cover off", kTagsFromSource, 0, false, 0, kNone},
        {"no tags", kTagsNone, 0, true, 1, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneralOptions general;
        // FolderCoverPicture is 1 in every custom row, yet no custom row ends with the folder
        // cover.
        general.FolderCoverPicture = c.folderCover;
        TagOptions tag;
        tag.PictureSource = c.pictureSource;
        tag.PictureFile = folder.dir / "chosen.png";
        TagRecord record;
        if (c.recordHasPicture) record.pictures.push_back(own);
        PicturedSource source;
        const std::string note =
            ApplyPictureRules(record, general, tag, c.tagType, folder.Song(), &source);
        // Every picture file here is readable, so no case expects a note.
        EXPECT_EQ(note, "");
        if (c.expected == kNone) {
            EXPECT_TRUE(record.pictures.empty());
            continue;
        }
        ASSERT_EQ(record.pictures.size(), 1u);
        const TagRecord::Picture& p = record.pictures[0];
        switch (c.expected) {
            case kOwn:
                EXPECT_EQ(p.data, own.data);
                EXPECT_EQ(p.type, 4);
                EXPECT_EQ(p.description, "back");
                break;
            case kFromSource:
                EXPECT_EQ(p.data, "own picture bytes");
                break;
            case kCover:
                EXPECT_EQ(p.data, folder.cover);
                EXPECT_EQ(p.mime, "image/jpeg");
                EXPECT_EQ(p.type, 3);
                break;
            case kChosen:
                EXPECT_EQ(p.data, folder.chosen);
                EXPECT_EQ(p.mime, "image/png");
                EXPECT_EQ(p.type, 3);
                break;
            default:
                break;
        }
    }
}

// Each unusable chosen file yields a note naming the problem. A text file named .jpg is reported
// as "no image", so the content is checked, not the extension. A folder path and an empty path
// both count as "not found". The record's other fields stay as they were.
TEST(PictureRules, UnusablePictureFilesAreNamedAndTheFileGoesOn) {
    PictureFolder folder;
    WriteFile(folder.dir / "empty.jpg", "");
    WriteFile(folder.dir / "notes.jpg", "just text");
    const std::pair<std::string, const char*> cases[] = {
        {folder.dir / "missing.jpg", "not found"},
        {folder.dir / "empty.jpg", "empty"},
        {folder.dir / "notes.jpg", "no image"},
        {folder.dir.path(), "not found"},
        {"", "not found"},
    };
    for (const auto& [path, words] : cases) {
        TagOptions tag;
        tag.PictureSource = 1;
        tag.PictureFile = path;
        TagRecord record;
        record.title = "kept";
        const std::string note =
            ApplyPictureRules(record, GeneralOptions{}, tag, kTagsCustom, folder.Song());
        EXPECT_NE(note.find(words), std::string::npos) << path << ": " << note;
        EXPECT_TRUE(record.pictures.empty()) << path;
        EXPECT_EQ(record.title, "kept");
    }
    // An empty cover file is passed over without a picture.
    TempDir dir;
    // An empty cover file is passed over without a picture; no note is checked here.
    WriteFile(dir / "cover.jpg", "");
    TagRecord record;
    ApplyPictureRules(record, GeneralOptions{}, TagOptions{}, kTagsFromSource, dir / "a.wav");
    EXPECT_TRUE(record.pictures.empty());
}

// A 4000×3000 noise JPEG is over the default limits. It comes back as a JPEG of at most 1 MiB,
// scaled so the longer side is 1000 and the 4:3 shape is kept: 4000/4 = 1000 and 3000/4 = 750.
TEST(PictureRules, TheSizeRuleAppliesToEveryPicture) {
    TempDir dir;
    const std::string scan = test::MakeJpeg(4000, 3000, true);
    WriteFile(dir / "cover.jpg", scan);
    GeneralOptions general;  // 1024 KiB, 1000 pixels
    TagRecord record;
    ApplyPictureRules(record, general, TagOptions{}, kTagsFromSource, dir / "a.wav");
    ASSERT_EQ(record.pictures.size(), 1u);
    EXPECT_LE(record.pictures[0].data.size(), 1024u * 1024);
    EXPECT_EQ(record.pictures[0].mime, "image/jpeg");
    const test::ImageInfo info = test::ReadJpegInfo(record.pictures[0].data);
    EXPECT_EQ(info.width, 1000);
    EXPECT_EQ(info.height, 750);

    // No limit: the scan itself. A damaged picture over the limit is left out with a note,
    // one within it stays.
    general.PictureSizeLimit = 0;
    // The record is reset so the folder cover is taken again, now with a size limit of 0 (no
    // limit), and its bytes come through unchanged.
    record = TagRecord{};
    ApplyPictureRules(record, general, TagOptions{}, kTagsFromSource, dir / "a.wav");
    ASSERT_EQ(record.pictures.size(), 1u);
    EXPECT_EQ(record.pictures[0].data, scan);

    // The first 4000 bytes of the scan form a cut-off JPEG over this limit and are dropped. The
    // four-byte "tiny" is within the limit and is kept, though it is no image.
    general.PictureSizeLimit = 1;
    record = TagRecord{};
    record.pictures.push_back(
        {.type = 3, .mime = "image/jpeg", .description = "", .data = scan.substr(0, 4000)});
    record.pictures.push_back({.type = 0, .mime = "image/png", .description = "", .data = "tiny"});
    const std::string note =
        ApplyPictureRules(record, general, TagOptions{}, kTagsFromSource, dir / "a.wav");
    ASSERT_EQ(record.pictures.size(), 1u);
    EXPECT_EQ(record.pictures[0].data, "tiny");
    EXPECT_NE(note.find("truncated"), std::string::npos) << note;
}

// The WAV carries no tags, yet FillTagRecord returns true because the folder cover alone gives the
// file a picture; the title stays empty.
TEST(PictureRules, FillTagRecordTakesTheFolderCoverEvenForAnUntaggedFile) {
    PictureFolder folder;
    // A WAV of the tests' own writer carries no tags.
    ASSERT_TRUE(test::WriteWav(folder.Song(), 8000, 1, std::vector<int16_t>(800)));
    GeneralOptions general;
    TagInput input;
    input.sourcePath = folder.Song();
    input.general = &general;
    TagRecord record;
    EXPECT_TRUE(FillTagRecord(kTagsFromSource, TagOptions{}, input, record));
    ASSERT_EQ(record.pictures.size(), 1u);
    EXPECT_EQ(record.pictures[0].data, folder.cover);
    EXPECT_EQ(record.title, "");

    // With the folder cover off, the untagged file returns false. kTagsNone returns false too, and
    // the reused record ends with no pictures from the earlier call.
    general.FolderCoverPicture = 0;
    EXPECT_FALSE(FillTagRecord(kTagsFromSource, TagOptions{}, input, record));
    EXPECT_FALSE(FillTagRecord(kTagsNone, TagOptions{}, input, record));
    EXPECT_TRUE(record.pictures.empty());

    // Custom tags with the image file chosen.
    general.FolderCoverPicture = 1;
    TagOptions tag;
    tag.PictureSource = 1;
    tag.PictureFile = folder.dir / "chosen.png";
    // In custom mode with the image file chosen, the chosen PNG is taken, not the Cover.JPG beside
    // the song.
    ASSERT_TRUE(FillTagRecord(kTagsCustom, tag, input, record));
    ASSERT_EQ(record.pictures.size(), 1u);
    EXPECT_EQ(record.pictures[0].data, folder.chosen);
}

}  // namespace
}  // namespace brevimo
