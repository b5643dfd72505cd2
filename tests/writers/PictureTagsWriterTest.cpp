// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The MP4 and WMA writers with a record's fields beyond the nine and its pictures: every field in
// the format's standard place and every picture's bytes, read back by TagLib and by mutagen; a
// picture too large for an ASF attribute in the metadata library; hostile pictures that leave the
// sound converting.
#include <gtest/gtest.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <map>
#include <random>

#include "base/PcmBlock.h"
#include "platform/wmrt/WmaRuntime.h"
#include "support/FfmpegTags.h"
#include "support/MutagenTags.h"
#include "support/TestSupport.h"
#include "writers/AacCheck.h"
#include "writers/Mp4Writer.h"
#include "writers/WmaCheck.h"
#include "writers/WmaWriter.h"

namespace brevimo {
namespace {

using test::ReadFile;
using test::TempDir;
using Items = std::map<std::string, std::vector<std::string>>;

constexpr int kFrames = 22050;

// Bytes that start like an image of the kind, then noise, so that any change shows.
std::string Image(const std::string& magic, size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes = magic;
    while (bytes.size() < size) bytes += static_cast<char>(random());
    return bytes;
}
const std::string kJpeg = "\xFF\xD8\xFF\xE0";
const std::string kPng = "\x89PNG\r\n\x1A\n";

// The nine fields, every extra field a player sorts or shows by, and two pictures: a back cover
// first and a front cover of more than an ASF attribute's 64 KiB.
TagRecord FullRecord() {
    TagRecord t;
    t.title = "Title", t.artist = "Artist", t.album = "Album", t.year = "2004";
    t.genre = "Jazz", t.comment = "Note", t.composer = "Composer", t.track = 7, t.trackText = "7";
    t.extra = {
        {"ALBUMARTIST", {"Album Artist"}},
        {"DISCNUMBER", {"2"}},
        {"DISCTOTAL", {"3"}},
        {"TRACKTOTAL", {"12"}},
        {"DATE", {"2004-05-06"}},
        {"BPM", {"120"}},
        {"ISRC", {"USABC0400001"}},
        {"LYRICS", {"Line one\nLine twö"}},
        {"COMPILATION", {"1"}},
        {"ALBUMARTISTSORT", {"Artist, Album"}},
        {"ARTISTSORT", {"Artist, The"}},
        {"ALBUMSORT", {"Album, The"}},
        {"TITLESORT", {"Title, The"}},
        {"COMPOSERSORT", {"Composer, The"}},
        {"MUSICBRAINZ_TRACKID", {"11111111-1111-1111-1111-111111111111"}},
        {"MUSICBRAINZ_ALBUMID", {"22222222-2222-2222-2222-222222222222"}},
        {"MUSICBRAINZ_ARTISTID", {"33333333-3333-3333-3333-333333333333"}},
        {"MUSICBRAINZ_ALBUMARTISTID", {"44444444-4444-4444-4444-444444444444"}},
        {"MUSICBRAINZ_RELEASEGROUPID", {"55555555-5555-5555-5555-555555555555"}},
        {"REPLAYGAIN_TRACK_GAIN", {"-6.50 dB"}},
        {"REPLAYGAIN_TRACK_PEAK", {"0.988000"}},
        {"REPLAYGAIN_ALBUM_GAIN", {"-7.10 dB"}},
        {"REPLAYGAIN_ALBUM_PEAK", {"1.000000"}},
        {"NOSUCHFIELD", {"left out"}},
    };
    t.pictures = {{4, "image/png", "Back", Image(kPng, 3000, 1)},
                  {3, "image/jpeg", "Front", Image(kJpeg, 100 * 1024, 2)}};
    return t;
}

// The fields of FullRecord in MP4 atoms, as mutagen gives them.
const Items kMp4Items = {
    {"\xC2\xA9nam", {"Title"}},
    {"\xC2\xA9"
     "day",
     {"2004-05-06"}},
    {"aART", {"Album Artist"}},
    {"trkn", {"7/12"}},
    {"disk", {"2/3"}},
    {"tmpo", {"120"}},
    {"cpil", {"1"}},
    {"\xC2\xA9lyr", {"Line one\nLine twö"}},
    {"soaa", {"Artist, Album"}},
    {"soar", {"Artist, The"}},
    {"soal", {"Album, The"}},
    {"sonm", {"Title, The"}},
    {"soco", {"Composer, The"}},
    {"----:com.apple.iTunes:ISRC", {"USABC0400001"}},
    {"----:com.apple.iTunes:MusicBrainz Track Id", {"11111111-1111-1111-1111-111111111111"}},
    {"----:com.apple.iTunes:MusicBrainz Album Id", {"22222222-2222-2222-2222-222222222222"}},
    {"----:com.apple.iTunes:MusicBrainz Artist Id", {"33333333-3333-3333-3333-333333333333"}},
    {"----:com.apple.iTunes:MusicBrainz Album Artist Id", {"44444444-4444-4444-4444-444444444444"}},
    {"----:com.apple.iTunes:MusicBrainz Release Group Id",
     {"55555555-5555-5555-5555-555555555555"}},
    {"----:com.apple.iTunes:replaygain_track_gain", {"-6.50 dB"}},
    {"----:com.apple.iTunes:replaygain_track_peak", {"0.988000"}},
    {"----:com.apple.iTunes:replaygain_album_gain", {"-7.10 dB"}},
    {"----:com.apple.iTunes:replaygain_album_peak", {"1.000000"}},
};

// The fields of FullRecord in ASF attributes, as mutagen gives them.
const Items kWmaItems = {
    {"Title", {"Title"}},
    {"WM/Year", {"2004-05-06"}},
    {"WM/AlbumArtist", {"Album Artist"}},
    {"WM/TrackNumber", {"7"}},
    {"TotalTracks", {"12"}},
    {"WM/PartOfSet", {"2/3"}},
    {"TotalDiscs", {"3"}},
    {"WM/BeatsPerMinute", {"120"}},
    {"WM/IsCompilation", {"1"}},
    {"WM/Lyrics", {"Line one\nLine twö"}},
    {"WM/ISRC", {"USABC0400001"}},
    {"WM/AlbumArtistSortOrder", {"Artist, Album"}},
    {"WM/ArtistSortOrder", {"Artist, The"}},
    {"WM/AlbumSortOrder", {"Album, The"}},
    {"WM/TitleSortOrder", {"Title, The"}},
    {"WM/ComposerSortOrder", {"Composer, The"}},
    {"MusicBrainz/Track Id", {"11111111-1111-1111-1111-111111111111"}},
    {"MusicBrainz/Album Id", {"22222222-2222-2222-2222-222222222222"}},
    {"MusicBrainz/Artist Id", {"33333333-3333-3333-3333-333333333333"}},
    {"MusicBrainz/Album Artist Id", {"44444444-4444-4444-4444-444444444444"}},
    {"MusicBrainz/Release Group Id", {"55555555-5555-5555-5555-555555555555"}},
    {"replaygain_track_gain", {"-6.50 dB"}},
    {"replaygain_track_peak", {"0.988000"}},
    {"replaygain_album_gain", {"-7.10 dB"}},
    {"replaygain_album_peak", {"1.000000"}},
};

// TagLib's property map of either output holds every extra field it has a name for.
const Items kProperties = {
    {"ALBUMARTIST", {"Album Artist"}},
    {"DATE", {"2004-05-06"}},
    {"BPM", {"120"}},
    {"ISRC", {"USABC0400001"}},
    {"LYRICS", {"Line one\nLine twö"}},
    {"ALBUMARTISTSORT", {"Artist, Album"}},
    {"ARTISTSORT", {"Artist, The"}},
    {"ALBUMSORT", {"Album, The"}},
    {"TITLESORT", {"Title, The"}},
    {"MUSICBRAINZ_TRACKID", {"11111111-1111-1111-1111-111111111111"}},
    {"MUSICBRAINZ_ALBUMID", {"22222222-2222-2222-2222-222222222222"}},
    {"MUSICBRAINZ_ARTISTID", {"33333333-3333-3333-3333-333333333333"}},
    {"MUSICBRAINZ_ALBUMARTISTID", {"44444444-4444-4444-4444-444444444444"}},
    {"MUSICBRAINZ_RELEASEGROUPID", {"55555555-5555-5555-5555-555555555555"}},
};

void ExpectItems(const Items& got, const Items& expected, const std::string& what) {
    for (const auto& [key, values] : expected) {
        auto it = got.find(key);
        ASSERT_NE(it, got.end()) << what << ": " << key;
        EXPECT_EQ(it->second, values) << what << ": " << key;
    }
    // A field without a standard place is left out.
    for (const auto& [key, values] : got)
        for (const std::string& v : values) EXPECT_NE(v, "left out") << what << ": " << key;
}

Items Properties(const TagLib::PropertyMap& map) {
    Items out;
    for (const auto& [key, values] : map)
        for (const TagLib::String& v : values) out[key.to8Bit(true)].push_back(v.to8Bit(true));
    return out;
}

PcmBlock Block(const std::vector<int16_t>& mono) {
    return WrapPlanes({44100, 1, *FormatOfType<int16_t>()}, static_cast<int>(mono.size()),
                      mono.data(), nullptr);
}

bool WriteMp4(const std::string& path, const TagRecord* tags, const std::vector<int16_t>& pcm) {
    CMp4Writer w;
    if (!w.Open(path, 44100, 1, 16) || !w.Start()) return false;
    if (tags) w.SetTags(*tags);
    return w.Write(Block(pcm)) && w.Close();
}

const WmaFormat& MonoFormat() {
    static const WmaFormat format = [] {
        WmaFormatList list;
        EXPECT_TRUE(wmrt::LoadWmaRuntime());
        EXPECT_TRUE(BuildWmaFormatList(list));
        const WmaFormat* f = FindWmaFormat(list, 44100, 48000, 1);
        EXPECT_NE(f, nullptr);
        return f ? *f : WmaFormat{};
    }();
    return format;
}

bool WriteWma(const std::string& path, const TagRecord& tags, const std::vector<int16_t>& pcm) {
    CWmaWriter w;
    w.SetOutputPath(path);
    w.SetInputFormat(44100, 16, 1);
    w.SetFormat(MonoFormat());
    w.SetTags(tags);
    return w.Start() && w.Write(Block(pcm)) && w.Close();
}

TEST(Mp4Writer, ExtraFieldsAndPicturesReadBackByTwoReaders) {
    TempDir dir;
    const std::vector<int16_t> pcm = test::MusicLike(1, kFrames, 44100);
    const TagRecord record = FullRecord();
    ASSERT_TRUE(WriteMp4(dir / "full.m4a", &record, pcm));
    ASSERT_TRUE(WriteMp4(dir / "bare.m4a", nullptr, pcm));

    TagLib::MP4::File f((dir / "full.m4a").c_str());
    ASSERT_TRUE(f.isValid());
    ExpectItems(Properties(f.properties()), kProperties, "TagLib");
    EXPECT_EQ(f.tag()->item("trkn").toIntPair().second, 12);
    EXPECT_EQ(f.tag()->item("disk").toIntPair().first, 2);
    EXPECT_EQ(f.tag()->item("disk").toIntPair().second, 3);
    EXPECT_TRUE(f.tag()->contains("cpil") && f.tag()->item("cpil").toBool());
    const TagLib::MP4::CoverArtList covers = f.tag()->item("covr").toCoverArtList();
    ASSERT_EQ(covers.size(), 2u);
    // covr keeps no picture type: the front cover leads.
    EXPECT_EQ(covers[0].format(), TagLib::MP4::CoverArt::JPEG);
    EXPECT_EQ(covers[0].data(), TagLib::ByteVector(record.pictures[1].data.data(),
                                                   unsigned(record.pictures[1].data.size())));
    EXPECT_EQ(covers[1].format(), TagLib::MP4::CoverArt::PNG);

    if (!test::HaveMutagen()) GTEST_SKIP() << "no mutagen";
    const test::MutagenFile m = test::ReadMutagen(dir / "full.m4a");
    ASSERT_TRUE(m.ok);
    ExpectItems(m.items, kMp4Items, "mutagen");
    ASSERT_EQ(m.pictures.size(), 2u);
    EXPECT_EQ(m.pictures[0].mime, "image/jpeg");
    EXPECT_TRUE(m.pictures[0].data == record.pictures[1].data);
    EXPECT_EQ(m.pictures[1].mime, "image/png");
    EXPECT_TRUE(m.pictures[1].data == record.pictures[0].data);

    // FFmpeg sees the atoms it knows, and the rewritten item list moved no sample: the audio a
    // player presents is the untagged file's to the sample.
    const auto tags = test::FfmpegTags(dir / "full.m4a");
    EXPECT_EQ(tags.at("album_artist"), "Album Artist");
    EXPECT_EQ(tags.at("disc"), "2/3");
    EXPECT_EQ(tags.at("track"), "7/12");
    const test::Mp4Presentation full = test::PresentMp4(dir / "full.m4a");
    const test::Mp4Presentation bare = test::PresentMp4(dir / "bare.m4a");
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(full.samples, bare.samples);
    EXPECT_EQ(full.segmentSamples, uint64_t(kFrames));
}

TEST(WmaWriter, ExtraFieldsAndPicturesReadBackByTwoReaders) {
    TempDir dir;
    const std::string path = dir / "full.wma";
    const TagRecord record = FullRecord();
    const std::vector<int16_t> pcm = test::MusicLike(1, kFrames, 44100);
    ASSERT_TRUE(WriteWma(path, record, pcm));

    TagLib::ASF::File f(path.c_str());
    ASSERT_TRUE(f.isValid());
    ExpectItems(Properties(f.properties()), kProperties, "TagLib");
    const auto& map = f.tag()->attributeListMap();
    ASSERT_TRUE(map.contains("WM/Picture"));
    const TagLib::ASF::AttributeList& pictures = map["WM/Picture"];
    ASSERT_EQ(pictures.size(), 2u);
    const TagLib::ASF::Picture front = pictures[0].toPicture();
    EXPECT_EQ(front.type(), TagLib::ASF::Picture::FrontCover);
    EXPECT_EQ(front.mimeType(), "image/jpeg");
    EXPECT_EQ(front.description(), "Front");
    EXPECT_EQ(front.picture().size(), 100u * 1024);
    ASSERT_TRUE(map.contains("WM/IsCompilation"));
    EXPECT_EQ(map["WM/IsCompilation"][0].type(), TagLib::ASF::Attribute::BoolType);
    EXPECT_TRUE(map["WM/IsCompilation"][0].toBool());
    // The 100 KiB picture cannot be an extended content descriptor: it is in the metadata
    // library, the header extension's object with 32-bit value lengths.
    const std::string bytes = ReadFile(path);
    EXPECT_NE(bytes.find("\x94\x1C\x23\x44\x98\x94\xD1\x49\xA1\x41\x1D\x13\x4E\x45\x70\x54"),
              std::string::npos);

    // The header's rewrite moved no packet: the audio decodes as the untagged file's does.
    ASSERT_TRUE(WriteWma(dir / "bare.wma", TagRecord{}, pcm));
    const test::WmaFile decoded = test::ReadWma(path);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.samples, test::ReadWma(dir / "bare.wma").samples);

    if (!test::HaveMutagen()) GTEST_SKIP() << "no mutagen";
    const test::MutagenFile m = test::ReadMutagen(path);
    ASSERT_TRUE(m.ok);
    ExpectItems(m.items, kWmaItems, "mutagen");
    // The small picture is an extended content descriptor, the large one in the library: mutagen
    // reads the two objects one after the other.
    ASSERT_EQ(m.pictures.size(), 2u);
    for (const TagRecord::Picture& p : record.pictures) {
        const auto it = std::find_if(m.pictures.begin(), m.pictures.end(),
                                     [&](const auto& got) { return got.type == p.type; });
        ASSERT_NE(it, m.pictures.end()) << p.type;
        EXPECT_EQ(it->mime, p.mime);
        EXPECT_EQ(it->description, p.description);
        EXPECT_TRUE(it->data == p.data) << p.type;
    }
}

// An empty picture, one of 20 MB and a description with control characters: the empty one is
// left out, the large one arrives whole, the description loses its control characters (ASF
// readers end it at a zero), and the sound converts.
TEST(PictureWriters, HostilePicturesLeaveTheSoundConverting) {
    TempDir dir;
    TagRecord t;
    t.title = "Title";
    const std::string huge = Image(kJpeg, 20u << 20, 3);
    const std::string png = Image(kPng, 500, 4);
    t.pictures = {{3, "image/jpeg", "", ""},
                  {0, "image/png",
                   std::string("a\x01"
                               "b\tc\0d\x7F"
                               "e",
                               9),
                   png},
                  {3, "image/jpeg", "Scan", huge}};
    const std::vector<int16_t> pcm = test::MusicLike(1, kFrames, 44100);

    ASSERT_TRUE(WriteMp4(dir / "a.m4a", &t, pcm));
    {
        TagLib::MP4::File f((dir / "a.m4a").c_str());
        ASSERT_TRUE(f.isValid());
        const TagLib::MP4::CoverArtList covers = f.tag()->item("covr").toCoverArtList();
        ASSERT_EQ(covers.size(), 2u);
        EXPECT_EQ(covers[0].data().size(), huge.size());
        EXPECT_TRUE(covers[0].data() == TagLib::ByteVector(huge.data(), unsigned(huge.size())));
        EXPECT_EQ(covers[1].data().size(), png.size());
    }
    EXPECT_TRUE(test::PresentMp4(dir / "a.m4a").ok);

    ASSERT_TRUE(WriteWma(dir / "a.wma", t, pcm));
    {
        TagLib::ASF::File f((dir / "a.wma").c_str());
        ASSERT_TRUE(f.isValid());
        const TagLib::ASF::AttributeList pictures = f.tag()->attributeListMap()["WM/Picture"];
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_EQ(pictures[0].toPicture().picture().size(), huge.size());
        EXPECT_EQ(pictures[1].toPicture().type(), TagLib::ASF::Picture::Other);
        EXPECT_EQ(pictures[1].toPicture().description(), "abcde");
        EXPECT_TRUE(pictures[1].toPicture().picture() ==
                    TagLib::ByteVector(png.data(), unsigned(png.size())));
    }
    EXPECT_TRUE(test::ReadWma(dir / "a.wma").ok);
}

}  // namespace
}  // namespace brevimo
