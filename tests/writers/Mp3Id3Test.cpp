// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// ID3 blocks rendered in memory, read back by TagLib from a file that holds them.
#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <set>

#include "support/FfmpegTags.h"
#include "support/TestSupport.h"
#include "writers/Id3Builder.h"

namespace brevimo {
namespace {

using test::TempDir;

// The genre as FFmpeg's demuxer reads it.
std::string FfmpegGenre(const std::string& path) {
    // Returns "<unreadable>" when FFmpeg cannot read the file, so a failure is told apart from a
    // missing genre, which gives an empty string.
    const std::optional<test::TagMap> tags = test::ReadFfmpegTags(path);
    if (!tags) return "<unreadable>";
    const auto genre = tags->find("genre");
    return genre == tags->end() ? "" : genre->second;
}

std::string Text(const TagLib::ID3v2::Tag& tag, const char* id) {
    const auto& list = tag.frameListMap()[id];
    return list.isEmpty() ? std::string("<none>") : list.front()->toString().to8Bit(true);
}

// Frame IDs as the block holds them (a reader may rename frames of older revisions).
std::set<std::string> RawFrameIds(const std::vector<uint8_t>& block) {
    std::set<std::string> ids;
    // Frames start after the 10-byte tag header, each with a 10-byte header: a 4-byte id, a 4-byte
    // size and two flag bytes. A zero byte where an id would begin is padding and ends the walk.
    // Example: a frame at 10 whose size bytes are 00 00 00 05 puts the next one at 25.
    size_t pos = 10;
    while (pos + 10 <= block.size() && block[pos] != 0) {
        ids.insert(std::string(block.begin() + pos, block.begin() + pos + 4));
        // Revision 2.3 frame sizes are plain big-endian numbers.
        const size_t size = size_t(block[pos + 4]) << 24 | size_t(block[pos + 5]) << 16 |
                            size_t(block[pos + 6]) << 8 | block[pos + 7];
        pos += 10 + size;
    }
    // A last frame whose size runs past the block leaves pos beyond the block's end, which fails
    // here.
    EXPECT_LE(pos, block.size());
    return ids;
}

struct Texts {
    std::string title = "Song", artist = "Band", album = "Record", year = "1999", comment = "Notes",
                genre = "Jazz", composer, copyright;
    int track = 0, total = 0;
};

// Track and total are narrowed to uint8_t, so numbers above 255 wrap. Version 1 gives the 128-byte
// block and 2 the revision 2.3 block.
std::vector<uint8_t> Build(int version, const Texts& t) {
    TagRecord r;
    r.title = t.title, r.artist = t.artist, r.album = t.album, r.year = t.year;
    r.comment = t.comment, r.genre = t.genre, r.composer = t.composer, r.copyright = t.copyright;
    r.track = static_cast<uint8_t>(t.track);
    return BuildId3Tag(version, r, static_cast<uint8_t>(t.total));
}

// A file that holds the blocks alone is enough for a tag reader.
std::string WriteBlocks(const TempDir& dir, const std::vector<uint8_t>& v2,
                        const std::vector<uint8_t>& v1) {
    // The v2 block goes first and the v1 block last. Each call overwrites the same file in dir.
    const std::string path = dir / "tagged.mp3";
    test::WriteFile(path, std::string(v2.begin(), v2.end()) + std::string(v1.begin(), v1.end()));
    return path;
}

TEST(Id3Genres, TableAndLookup) {
    // 148 names means indices 0 to 147; index 148 has an empty name, checked below.
    EXPECT_EQ(Id3v1GenreCount(), 148);
    // Lookup ignores case but nothing else: an empty name, a trailing space or an unknown name
    // gives 12.
    const std::pair<const char*, int> cases[] = {
        {"Blues", 0},        {"Jazz", 8},
        {"jAZZ", 8},         {"JAZZ", 8},
        {"Other", 12},       {"Alt. Rock", 40},
        {"Folk/Rock", 81},   {"Fast-Fusion", 84},
        {"a cappella", 123}, {"Trash Metal", 144},
        {"JPOP", 146},       {"Synthpop", 147},
        {"Rock & Roll", 78}, {"", 12},
        {"Jazz ", 12},       {"Polka-Dot", 12},
    };
    for (auto [name, index] : cases) EXPECT_EQ(Id3v1GenreIndex(name), index) << name;

    // The list a tag editor shows and the table agree, whichever published spelling is typed.
    for (int i = 0; i < Id3v1GenreCount(); ++i) {
        // Each index must survive a round trip through its own name and through TagLib's name for
        // it, whose spelling may differ.
        EXPECT_EQ(Id3v1GenreIndex(Id3v1GenreName(i)), i) << Id3v1GenreName(i);
        EXPECT_EQ(Id3v1GenreIndex(TagLib::ID3v1::genre(i).to8Bit(true)), i)
            << "TagLib's list: " << TagLib::ID3v1::genre(i).to8Bit(true);
    }
    EXPECT_EQ(Id3v1GenreName(67), "Psychadelic");
    EXPECT_EQ(Id3v1GenreName(133), "Afro-Punk");
    EXPECT_EQ(Id3v1GenreName(148), "");
    // Older and corrected spellings of the same genre lead to one index.
    const std::pair<const char*, int> spellings[] = {
        {"Psychadelic", 67}, {"psychedelic", 67}, {"AlternRock", 40}, {"Alternative Rock", 40},
        {"Folk-Rock", 81},   {"Fast Fusion", 84}, {"A capella", 123}, {"Thrash Metal", 144},
        {"Worldbeat", 133},  {"Afro-Punk", 133},  {"Bebop", 85},      {"Jazz-Funk", 29},
    };
    for (auto [name, index] : spellings) EXPECT_EQ(Id3v1GenreIndex(name), index) << name;
}

TEST(Id3Builder, Version2FramesAsAlwaysPresentOrOnlyWhenSet) {
    TempDir dir;
    struct Case {
        const char* what;
        Texts texts;
        std::set<std::string> ids;
        std::string track;
    };
    // With all six texts empty the six always-present frames are still written, and there is no
    // TRCK because the track is 0.
    Texts empty;
    empty.title = empty.artist = empty.album = empty.year = empty.comment = empty.genre = "";
    Texts full;
    full.composer = "Writer";
    full.copyright = "2024 Label";
    full.track = 44;
    Texts withTotal;
    withTotal.track = 3;
    withTotal.total = 12;
    // With both track and total set, TRCK reads "3/12"; with total 0 it holds the track alone.
    const Case cases[] = {
        {"empty texts", empty, {"TIT2", "TPE1", "TALB", "TYER", "TCON", "COMM"}, "<none>"},
        {"all set",
         full,
         {"TIT2", "TPE1", "TALB", "TYER", "TCON", "COMM", "TCOM", "TCOP", "TRCK"},
         "44"},
        {"with total", withTotal, {"TIT2", "TPE1", "TALB", "TYER", "TCON", "COMM", "TRCK"}, "3/12"},
    };
    for (const Case& c : cases) {
        const auto v2 = Build(2, c.texts);
        ASSERT_GE(v2.size(), 10u) << c.what;
        // After "ID3", bytes 3 and 4 are major version 3 and revision 0.
        EXPECT_EQ(std::string(v2.begin(), v2.begin() + 5), std::string("ID3\x03\x00", 5))
            << "revision 2.3";
        TagLib::MPEG::File file(WriteBlocks(dir, v2, {}).c_str());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->header()->majorVersion(), 3u);
        EXPECT_EQ(RawFrameIds(v2), c.ids) << c.what;
        EXPECT_EQ(Text(*tag, "TIT2"), c.texts.title);
        EXPECT_EQ(Text(*tag, "TDRC"), c.texts.year) << "TYER as the reader names it";
        EXPECT_EQ(Text(*tag, "TCON"), c.texts.genre) << "version 2 keeps the genre text";
        EXPECT_EQ(Text(*tag, "TRCK"), c.track) << c.what;
        // The comment frame is written exactly once, with language XXX and an empty description,
        // whatever the comment text.
        const auto& comms = tag->frameListMap()["COMM"];
        ASSERT_EQ(comms.size(), 1u);
        auto* comm = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(comms.front());
        ASSERT_NE(comm, nullptr);
        EXPECT_EQ(comm->language(), TagLib::ByteVector("XXX"));
        EXPECT_TRUE(comm->description().isEmpty());
        EXPECT_EQ(comm->text().to8Bit(true), c.texts.comment);
    }
}

// Frames as the block holds them, in order: id and body.
std::vector<std::pair<std::string, std::string>> RawFrames(const std::vector<uint8_t>& block) {
    std::vector<std::pair<std::string, std::string>> frames;
    size_t pos = 10;
    while (pos + 10 <= block.size() && block[pos] != 0) {
        const size_t size = size_t(block[pos + 4]) << 24 | size_t(block[pos + 5]) << 16 |
                            size_t(block[pos + 6]) << 8 | block[pos + 7];
        // Unlike RawFrameIds, this walk stops before reading a frame whose size runs past the
        // block.
        if (pos + 10 + size > block.size()) break;
        frames.emplace_back(std::string(block.begin() + pos, block.begin() + pos + 4),
                            std::string(block.begin() + pos + 10, block.begin() + pos + 10 + size));
        pos += 10 + size;
    }
    return frames;
}

// Revision 2.3 frames come in the order they are attached, and TCON holds the genre text as
// given; two independent readers read it back.
TEST(Id3Builder, Version2FramesInOrderWithTheGenreAsGiven) {
    TempDir dir;
    struct Case {
        std::string genre;
        std::string taglib, ffmpeg;  // what each reader makes of the frame
    };
    // Both readers turn a bare number, or a number in parentheses, into the table's name (8 is
    // Jazz); any other text, lists included, is kept as given.
    const Case cases[] = {
        {"Rock", "Rock", "Rock"},
        {"8", "Jazz", "Jazz"},
        {"CR", "CR", "CR"},
        {"(8)", "Jazz", "Jazz"},
        {"Jazz; Funk, Soul", "Jazz; Funk, Soul", "Jazz; Funk, Soul"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.genre);
        Texts t;
        t.genre = c.genre;
        t.composer = "Writer";
        t.copyright = "Label";
        t.track = 3;
        const auto v2 = Build(2, t);
        const auto frames = RawFrames(v2);
        std::vector<std::string> ids;
        for (const auto& [id, body] : frames) ids.push_back(id);
        // The order is the order of attaching: COMM comes after TCOP, and TRCK comes last.
        EXPECT_EQ(ids, (std::vector<std::string>{"TIT2", "TPE1", "TALB", "TYER", "TCON", "TCOM",
                                                 "TCOP", "COMM", "TRCK"}));
        ASSERT_EQ(frames.size(), 9u);
        // The body is encoding byte 0 followed by the genre bytes, with no terminator.
        EXPECT_EQ(frames[4].second, std::string(1, '\0') + c.genre) << "Latin-1, unchanged";

        // FFmpeg wants audio behind the tag: silent MPEG-1 layer III frames, 128 kbit/s.
        std::vector<uint8_t> withAudio = v2;
        // Each of the 20 frames is its 4 header bytes padded with zeros to 417 bytes in all.
        for (int i = 0; i < 20; ++i) {
            const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
            withAudio.insert(withAudio.end(), header, header + 4);
            withAudio.insert(withAudio.end(), 417 - 4, 0);
        }
        // No v1 block is written here, so the genre can come only from TCON.
        const std::string path = WriteBlocks(dir, withAudio, {});
        TagLib::MPEG::File file(path.c_str());
        ASSERT_NE(file.ID3v2Tag(), nullptr);
        EXPECT_EQ(file.ID3v2Tag()->genre().to8Bit(true), c.taglib);
        EXPECT_EQ(FfmpegGenre(path), c.ffmpeg);
    }
}

TEST(Id3Builder, TextsBeyondAsciiSurvive) {
    TempDir dir;
    Texts t;
    t.title = "Ærøskøbing – 東京";  // needs UTF-16 in revision 2.3
    t.artist = "Café";              // Latin-1 is enough
    t.album = "Caf\xE9 cr\xE8me";   // not UTF-8: an older tag's Latin-1 bytes
    // One file holds both blocks, so TagLib reads the same texts in both tag versions.
    TagLib::MPEG::File file(WriteBlocks(dir, Build(2, t), Build(1, t)).c_str());
    ASSERT_NE(file.ID3v2Tag(), nullptr);
    EXPECT_EQ(Text(*file.ID3v2Tag(), "TIT2"), t.title);
    EXPECT_EQ(Text(*file.ID3v2Tag(), "TPE1"), t.artist);
    // The album's Latin-1 bytes come back as UTF-8, so text that is not valid UTF-8 is taken as
    // Latin-1.
    EXPECT_EQ(Text(*file.ID3v2Tag(), "TALB"), "Café crème");
    // In the version 1 title, characters outside Latin-1 (the dash and the two kanji) become '?'.
    ASSERT_NE(file.ID3v1Tag(), nullptr);
    EXPECT_EQ(file.ID3v1Tag()->title().to8Bit(true), "Ærøskøbing ? ??")
        << "version 1 holds Latin-1; the rest of the field stays";
    EXPECT_EQ(file.ID3v1Tag()->artist().to8Bit(true), "Café");
}

TEST(Id3Builder, Version1Block) {
    TempDir dir;
    const struct {
        std::string genre;
        int index, track;
        std::string year;
        int yearNumber;
    } cases[] = {
        {"jazz", 8, 44, "1999", 1999},
        {"Death Metal", 22, 0, "2003-05-01", 2003},
        {"Chiptune", 12, 255, "", 0},
        {"", 12, 1, "unknown", 0},
    };
    // The cases cover a lower-case known genre, a date that starts with its year, an unknown genre
    // with the largest track, and an empty genre with a year that is not a number.
    for (const auto& c : cases) {
        Texts t;
        // A 40-character title overflows the 30-byte field and comes back cut to 30 characters.
        t.title = std::string(40, 'T');
        t.genre = c.genre;
        t.track = c.track;
        t.year = c.year;
        const auto v1 = Build(1, t);
        ASSERT_EQ(v1.size(), 128u) << "always exactly 128 bytes";
        EXPECT_EQ(std::string(v1.begin(), v1.begin() + 3), "TAG");
        // The last two bytes hold the track (126) and the genre index (127).
        EXPECT_EQ(v1[127], c.index) << c.genre;
        EXPECT_EQ(v1[126], c.track);
        TagLib::MPEG::File file(WriteBlocks(dir, {}, v1).c_str());
        TagLib::ID3v1::Tag* tag = file.ID3v1Tag();
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->title().to8Bit(true), std::string(30, 'T'));
        EXPECT_EQ(tag->artist().to8Bit(true), "Band");
        EXPECT_EQ(tag->comment().to8Bit(true), "Notes");
        // The year's leading digits count: "2003-05-01" reads 2003, while "" and "unknown" read 0.
        EXPECT_EQ(tag->year(), unsigned(c.yearNumber)) << c.year;
        EXPECT_EQ(tag->track(), unsigned(c.track));
    }
    // Only versions 1 and 2 build anything; version 3 gives an empty block.
    EXPECT_TRUE(BuildId3Tag(3, {}, 0).empty());
}

}  // namespace
}  // namespace brevimo

namespace brevimo {
namespace {

// The further fields and pictures follow the nine's frames, which keep their bytes.
TEST(Id3v2Block, FurtherFieldsAndPicturesAfterTheNine) {
    TagRecord r;
    r.title = "Song", r.artist = "Band", r.album = "Record", r.year = "2004", r.genre = "Jazz";
    r.track = 3;
    // This block is built with total 0, so its TRCK holds just "3". COMM is written even though
    // the comment is empty.
    const std::vector<uint8_t> nine = BuildId3Tag(2, r, 0);
    r.extra = {{"ALBUMARTIST", {"Various"}},
               {"DISCNUMBER", {"1"}},
               {"DISCTOTAL", {"2"}},
               {"TRACKTOTAL", {"12"}},
               {"DATE", {"2004-05-06T07:08"}},
               {"BPM", {"120"}},
               {"ISRC", {"USRC17607839"}},
               {"LYRICS", {"la la"}},
               {"COMPILATION", {"1"}},
               {"ARTISTSORT", {"Band, The"}},
               {"MUSICBRAINZ_TRACKID", {"track-id"}},
               {"MUSICBRAINZ_ALBUMID", {"album-id"}},
               {"REPLAYGAIN_TRACK_GAIN", {"-6.50 dB"}},
               {"MOOD", {"calm"}}};
    r.pictures = {TagRecord::Picture{4, "image/png",
                                     "B\xc3\xa4"
                                     "ck",
                                     "\x89PNG data"}};
    const std::vector<uint8_t> all = BuildId3Tag(2, r, 0);
    // The nine's frames come first, as they were but for TRCK's total.
    const std::string trck = "TRCK";
    // Bytes up to the first "TRCK" must match. The 10-byte header is skipped because the tag size
    // differs.
    const auto at = std::search(nine.begin(), nine.end(), trck.begin(), trck.end());
    ASSERT_NE(at, nine.end());
    EXPECT_TRUE(std::equal(nine.begin() + 10, at, all.begin() + 10));
    // Every extra lands in a frame of this set and no other id appears; as a set, it hides
    // repeated ids such as several TXXX.
    EXPECT_EQ(RawFrameIds(all),
              (std::set<std::string>{"TIT2", "TPE1", "TALB", "TYER", "TCON", "COMM", "TRCK", "TDAT",
                                     "TIME", "TPOS", "TPE2", "TBPM", "TSRC", "TCMP", "TSOP", "TXXX",
                                     "UFID", "USLT", "APIC"}));

    TempDir dir;
    TagLib::MPEG::File file(WriteBlocks(dir, all, {}).c_str());
    ASSERT_TRUE(file.hasID3v2Tag());
    const TagLib::ID3v2::Tag& tag = *file.ID3v2Tag();
    // TRACKTOTAL is joined to the track in TRCK, and DISCNUMBER with DISCTOTAL make TPOS.
    EXPECT_EQ(Text(tag, "TRCK"), "3/12");
    EXPECT_EQ(Text(tag, "TPOS"), "1/2");
    EXPECT_EQ(Text(tag, "TPE2"), "Various");
    const TagLib::PropertyMap props = file.properties();
    // TagLib joins TYER, TDAT and TIME with a space where the date had a "T".
    EXPECT_EQ(props["DATE"].toString().to8Bit(true), "2004-05-06 07:08");
    EXPECT_EQ(props["MUSICBRAINZ_TRACKID"].toString(), "track-id");
    EXPECT_EQ(props["MUSICBRAINZ_ALBUMID"].toString(), "album-id");
    EXPECT_EQ(props["REPLAYGAIN_TRACK_GAIN"].toString(), "-6.50 dB");
    EXPECT_EQ(props["MOOD"].toString(), "calm");
    EXPECT_EQ(props["LYRICS"].toString(), "la la");
    EXPECT_EQ(props["COMPILATION"].toString(), "1");
    EXPECT_EQ(props["ARTISTSORT"].toString(), "Band, The");
    const auto pictures = tag.frameListMap()["APIC"];
    ASSERT_EQ(pictures.size(), 1u);
    const auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(pictures.front());
    ASSERT_NE(apic, nullptr);
    // The picture type, MIME type, a non-ASCII description and the raw image bytes all come back
    // unchanged.
    EXPECT_EQ(int(apic->type()), 4);
    EXPECT_EQ(apic->mimeType(), "image/png");
    EXPECT_EQ(apic->description().to8Bit(true),
              "B\xc3\xa4"
              "ck");
    EXPECT_EQ(apic->picture(), TagLib::ByteVector("\x89PNG data"));
}

}  // namespace
}  // namespace brevimo
