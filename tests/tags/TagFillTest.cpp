// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>

#include "base/Text.h"
#include "sources/SourceFactory.h"
#include "tags/TagFill.h"

namespace brevimo {
namespace {

// A source that only answers for its tags.
class TaggedSource : public CAudioSource {
public:
    // hasTags switches whether GetTags answers, track sets the track text it gives, and asked
    // counts every GetTags call, so tests can prove the source was never consulted.
    bool hasTags = false;
    std::string track = "07";
    int asked = 0;

    void Close() override {}
    int Open(const std::string&, int) override { return 1; }
    int ReadChunk(PcmBlock&) override { return 0; }
    bool GetTags(TagRecord& tags) override {
        ++asked;
        if (!hasTags) return false;
        tags.title = "Source Title", tags.artist = "Source Artist", tags.album = "Source Album";
        tags.year = "2001", tags.genre = "Rock", tags.comment = "from the file";
        tags.trackText = track;
        tags.composer = "Source Composer", tags.copyright = "Source Copyright";
        return true;
    }
};

// Album and Comment are empty and TitleAsFileName is off, so the title comes from Title until a
// test turns the file-name title on.
TagOptions Custom() {
    TagOptions o;
    o.TitleAsFileName = 0;
    o.Title = "Custom Title";
    o.Artist = "Custom Artist";
    o.Album = "";
    o.Year = "1984";
    o.Genre = "Jazz";
    o.Comment = "";
    o.Composer = "Custom Composer";
    o.Copyright = "(c) Us";
    return o;
}

// Only the folder and the last extension are dropped. A leading dot starts no extension
// (".hidden"), and a dot in a folder name is ignored ("/music.d/song"). "..two" keeps ".", the
// text before its last dot, and "trailing." loses only its final dot.
TEST(TagTitle, FileNameWithoutFolderAndExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/music/Live.at.Home.wav", "Live.at.Home"},
        {"/music/.hidden", ".hidden"},
        {"/music/README", "README"},
        {"/music.d/song", "song"},
        {"song.mp3", "song"},
        {"/music/..two", "."},
        {"/music/trailing.", "trailing"},
        {"/music/a b.c.flac", "a b.c"},
    };
    for (auto [path, title] : cases) EXPECT_EQ(TitleFromPath(path), title) << path;
}

// Spaces before the digits are skipped (" 5" gives 5). Reading stops at the first non-digit
// ("3/12" gives 3). A sign or letter first gives 0, and too many digits give INT_MAX.
TEST(TagTrack, LeadingDigits) {
    const std::pair<const char*, int> cases[] = {
        {"3/12", 3},   {"07", 7}, {"", 0},   {"A1", 0},
        {"12abc", 12}, {" 5", 5}, {"-3", 0}, {"99999999999", INT_MAX},
        {"0", 0},
    };
    for (auto [text, number] : cases) EXPECT_EQ(LeadingNumber(text), number) << text;
}

TEST(TagRecordFill, CustomValuesAndTrackRules) {
    TaggedSource source;
    source.hasTags = true;
    TagInput input;
    input.sourcePath = "/in/Live.at.Home.wav";
    input.typeCode = kInputWav;
    input.batchPosition = 3;
    input.source = &source;

    TagOptions o = Custom();
    TagRecord r;
    ASSERT_TRUE(FillTagRecord(kTagsCustom, o, input, r));
    EXPECT_EQ(r.title, "Custom Title");
    EXPECT_EQ(r.artist, "Custom Artist");
    EXPECT_EQ(r.album, "");
    EXPECT_EQ(r.year, "1984");
    EXPECT_EQ(r.genre, "Jazz");
    EXPECT_EQ(r.composer, "Custom Composer");
    EXPECT_EQ(r.copyright, "(c) Us");
    // Custom mode fills every text from the options, so GetTags is never called.
    EXPECT_EQ(source.asked, 0) << "custom values never ask the source";

    // With the file-name title on, the title is the path's name without folder and extension.
    o.TitleAsFileName = 1;
    ASSERT_TRUE(FillTagRecord(kTagsCustom, o, input, r));
    EXPECT_EQ(r.title, "Live.at.Home");

    // TrackNumType 0 gives no number, 1 the batch position (3 here), and 2 the custom number (9,
    // or 0 when it is 0). The unknown types 5 and -1 give 0. trackText is always the number in
    // decimal, "0" included.
    const struct {
        int type, custom, track;
    } tracks[] = {{0, 9, 0}, {1, 9, 3}, {2, 9, 9}, {2, 0, 0}, {5, 9, 0}, {-1, 9, 0}};
    for (const auto& t : tracks) {
        o.TrackNumType = t.type;
        o.CustomTrackNum = t.custom;
        ASSERT_TRUE(FillTagRecord(kTagsCustom, o, input, r));
        EXPECT_EQ(r.track, t.track) << "TrackNumType " << t.type;
        EXPECT_EQ(r.trackText, std::to_string(t.track));
    }
}

TEST(TagRecordFill, FromTheSourceOrNone) {
    TaggedSource source;
    TagInput input;
    input.sourcePath = "/in/a.flac";
    input.typeCode = kInputFlac;
    input.source = &source;
    TagRecord r;
    r.title = "left over";

    // A source without tags gives no tags at all, not empty ones.
    EXPECT_FALSE(FillTagRecord(kTagsFromSource, Custom(), input, r));
    // A source without tags returns false, and the left-over title is still cleared.
    EXPECT_EQ(r.title, "");

    source.hasTags = true;
    ASSERT_TRUE(FillTagRecord(kTagsFromSource, Custom(), input, r));
    EXPECT_EQ(r.title, "Source Title");
    EXPECT_EQ(r.copyright, "Source Copyright");
    // trackText keeps the source's own text "07" while track holds its number, 7.
    EXPECT_EQ(r.trackText, "07") << "the text stays as the source wrote it";
    EXPECT_EQ(r.track, 7);

    source.track = "3/12";
    ASSERT_TRUE(FillTagRecord(kTagsFromSource, Custom(), input, r));
    EXPECT_EQ(r.track, 3);

    // Modes 2, 3 and -1 return false without asking the source, as the unchanged count shows.
    for (int type : {2, 3, -1}) {
        const int asked = source.asked;
        EXPECT_FALSE(FillTagRecord(type, Custom(), input, r)) << type;
        EXPECT_EQ(source.asked, asked);
    }
}

// For MP4 input the readMp4Tags callback is asked first. When it reports items, the source is
// never asked, and the number is read from the callback's track text "12".
TEST(TagRecordFill, Mp4MetadataFirstForMp4Input) {
    TaggedSource source;
    source.hasTags = true;
    TagInput input;
    input.sourcePath = "/in/a.mp4";
    input.source = &source;
    bool mp4Found = true;
    int mp4Asked = 0;
    input.readMp4Tags = [&](const std::string& path, TagRecord& r) {
        ++mp4Asked;
        EXPECT_EQ(path, "/in/a.mp4");
        r.title = "MP4 Title";
        r.trackText = "12";
        return mp4Found;
    };
    TagRecord r;
    input.typeCode = kInputMp4;
    ASSERT_TRUE(FillTagRecord(kTagsFromSource, Custom(), input, r));
    EXPECT_EQ(r.title, "MP4 Title");
    EXPECT_EQ(r.track, 12);
    EXPECT_EQ(source.asked, 0);

    // Nothing in the MP4 metadata: the source is asked, and the reader leaves nothing behind.
    mp4Found = false;
    // The callback wrote a title but returned false, and the source's title appears instead, so
    // nothing the callback wrote survives.
    ASSERT_TRUE(FillTagRecord(kTagsFromSource, Custom(), input, r));
    EXPECT_EQ(r.title, "Source Title");
    EXPECT_EQ(r.track, 7);

    // Other inputs never use the MP4 reader.
    mp4Asked = 0;
    // The MP4 reader is used only for kInputMp4; an MP3 input never calls it.
    input.typeCode = kInputMp3;
    ASSERT_TRUE(FillTagRecord(kTagsFromSource, Custom(), input, r));
    EXPECT_EQ(mp4Asked, 0);
}

// Whatever the options, the file name or the source held, the record's texts are UTF-8: a text
// that is not is read as Latin-1, one character per byte; UTF-8 goes through untouched.
TEST(TagRecordFill, TextsThatAreNotUtf8AreReadAsLatin1) {
    // Cases, traced: Latin-1 0xE9 becomes é. Valid UTF-8 passes unchanged. C3 A9 FF fails on FF,
    // so all three bytes are taken as Latin-1, giving Ã © ÿ. The encoded surrogate ED A0 80 is
    // rejected, so it becomes í followed by U+00A0 and U+0080, each two UTF-8 bytes.
    struct Case {
        const char* held;
        const char* utf8;
    };
    const Case cases[] = {
        {"caf\xE9", "café"},
        {"Bänd 東京", "Bänd 東京"},
        {"\xC3\xA9\xFF", "Ã©ÿ"},  // UTF-8 bytes before a stray one: the whole text is Latin-1
        {"\xED\xA0\x80", "í\xC2\xA0\xC2\x80"},  // an encoded surrogate is not UTF-8
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.held));
        TagOptions o = Custom();
        // All seven custom texts hold the same bytes, so each field's conversion is checked
        // against the same expected text.
        o.Artist = o.Album = o.Year = o.Genre = o.Comment = o.Composer = o.Copyright = c.held;
        TagInput input;
        // The file name carries the held bytes, so the title taken from it is converted too.
        input.sourcePath = std::string("/in/") + c.held + ".wav";
        TagRecord r;
        ASSERT_TRUE(FillTagRecord(kTagsCustom, o, input, r));
        for (const std::string* text :
             {&r.artist, &r.album, &r.year, &r.genre, &r.comment, &r.composer, &r.copyright})
            EXPECT_EQ(*text, c.utf8);
        o.TitleAsFileName = 1;
        ASSERT_TRUE(FillTagRecord(kTagsCustom, o, input, r));
        // With an empty text the path is "/in/.wav", and its leading-dot name ".wav" is the title,
        // so no title is checked for that case.
        if (*c.held) {
            EXPECT_EQ(r.title, c.utf8) << "from the file name";
        }

        // The same rule for the texts of an input file.
        TaggedSource source;
        source.hasTags = true;
        // The source's track text gets the held bytes after a "7": the text is converted, and its
        // leading number is still 7.
        source.track = std::string("7") + c.held;
        input.source = &source;
        input.typeCode = kInputMp4;
        input.readMp4Tags = [&](const std::string&, TagRecord& record) {
            record.title = c.held;
            return true;
        };
        ASSERT_TRUE(FillTagRecord(kTagsFromSource, o, input, r));
        EXPECT_EQ(r.title, c.utf8) << "MP4 items";
        // With the callback cleared, the MP4 input's texts come from the source instead.
        input.readMp4Tags = {};
        ASSERT_TRUE(FillTagRecord(kTagsFromSource, o, input, r));
        EXPECT_EQ(r.trackText, std::string("7") + c.utf8);
        EXPECT_EQ(r.track, 7);
        EXPECT_TRUE(IsValidUtf8(r.title + r.artist + r.comment + r.trackText));
    }
}

// ToUtf8 gives -1 and leaves out untouched for empty or invalid input. It gives 0 and copies the
// text for valid UTF-8.
TEST(TagText, Utf8CheckAndUtf16) {
    std::string out = "untouched";
    EXPECT_EQ(ToUtf8("", out), -1);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(ToUtf8("caf\xE9", out), -1) << "Latin-1 bytes are not UTF-8";
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(ToUtf8("café", out), 0);
    EXPECT_EQ(out, "café");
    EXPECT_EQ(out, "caf\xC3\xA9");

    // In order: an overlong encoding, an encoded surrogate, a code point above U+10FFFF, a cut-off
    // three-byte sequence, a lone continuation byte, and a five-byte form.
    const char* invalid[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                             "\xE2\x82", "\x80",         "\xF8\x88\x80\x80\x80"};
    for (const char* text : invalid) EXPECT_FALSE(IsValidUtf8(text)) << text;
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x8E\xB5 ok"));

    // A code point above U+FFFF becomes a surrogate pair. U+1F3B5 minus 0x10000 is 0xF3B5; its top
    // ten bits 0x3C give 0xD83C, and its low ten bits 0x3B5 give 0xDFB5.
    std::u16string wide;
    ASSERT_TRUE(ToUtf16("é\xF0\x9F\x8E\xB5", wide));
    EXPECT_EQ(wide, std::u16string({0x00E9, 0xD83C, 0xDFB5}));
    // An invalid byte makes ToUtf16 fail and leaves wide as it was.
    EXPECT_FALSE(ToUtf16("\xFF", wide));
    EXPECT_EQ(wide, std::u16string({0x00E9, 0xD83C, 0xDFB5}));
}

}  // namespace
}  // namespace brevimo

namespace brevimo {
namespace {

// The further fields and pictures come from the extended reader for every input, beside
// whatever read the nine; amplification drops the gains; custom values take only pictures.
TEST(TagRecordFill, FurtherFieldsAndPicturesFromTheExtendedReader) {
    TaggedSource source;
    TagInput input;
    input.sourcePath = "/in/a.flac";
    input.typeCode = kInputFlac;
    input.source = &source;
    int askedParts = -1;
    // parts is the bit mask of what the caller wants from the extended reader; the test keeps it
    // so each mode's request can be checked.
    input.readExtended = [&](const std::string& path, int parts, TagRecord& r) {
        EXPECT_EQ(path, "/in/a.flac");
        askedParts = parts;
        r.extra = {{"ALBUMARTIST", {"Various"}},
                   {"REPLAYGAIN_TRACK_GAIN", {"-6.50 dB"}},
                   {"LYRICS", {"caf\xe9"}}};
        r.pictures = {TagRecord::Picture{4, "image/png", "Back", "\x89PNG"}};
        return true;
    };
    TagRecord r;
    // Only further fields and a picture: the file gets tags with the nine empty.
    ASSERT_TRUE(FillTagRecord(kTagsFromSource, Custom(), input, r));
    // Transferred tags ask the extended reader for both further fields and pictures.
    EXPECT_EQ(askedParts, kExtraFields | kPictures);
    // The source has no tags, yet the call succeeds on the further fields and picture alone, and
    // the nine stay empty.
    EXPECT_EQ(r.title, "");
    EXPECT_EQ(r.Extra("ALBUMARTIST"), "Various");
    EXPECT_EQ(r.Extra("LYRICS"), "caf\xc3\xa9") << "texts are UTF-8";
    ASSERT_EQ(r.pictures.size(), 1u);
    EXPECT_EQ(r.pictures[0].type, 4);
    EXPECT_EQ(r.pictures[0].description, "Back");

    // Once the source has tags, the nine come from it, while the further fields still come from
    // the extended reader.
    source.hasTags = true;
    ASSERT_TRUE(FillTagRecord(kTagsFromSource, Custom(), input, r));
    EXPECT_EQ(r.title, "Source Title") << "the nine keep their reader";
    EXPECT_EQ(r.Extra("REPLAYGAIN_TRACK_GAIN"), "-6.50 dB");

    // An amplified file loses the gain entries, since the old gain no longer fits, and the other
    // further fields stay.
    input.amplified = true;
    ASSERT_TRUE(FillTagRecord(kTagsFromSource, Custom(), input, r));
    EXPECT_FALSE(r.extra.contains("REPLAYGAIN_TRACK_GAIN"));
    EXPECT_EQ(r.Extra("ALBUMARTIST"), "Various");

    // Custom tags ask the extended reader only for pictures, and the record's further fields are
    // left empty.
    ASSERT_TRUE(FillTagRecord(kTagsCustom, Custom(), input, r));
    EXPECT_EQ(askedParts, kPictures);
    EXPECT_TRUE(r.extra.empty());
    EXPECT_EQ(r.pictures.size(), 1u);
    EXPECT_EQ(r.title, "Custom Title");

    // With no tags the call returns false and no picture remains in the reused record.
    EXPECT_FALSE(FillTagRecord(kTagsNone, Custom(), input, r));
    EXPECT_TRUE(r.pictures.empty());
}

}  // namespace
}  // namespace brevimo
