// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures and the fields beyond the nine, from tagged FLAC and MP3 sources (tagged by mutagen)
// into M4A and WMA outputs through the real brevimo-cli, read back by mutagen and FFmpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "support/CliRunner.h"
#include "support/FfmpegTags.h"
#include "support/MutagenTags.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Items = std::map<std::string, std::vector<std::string>>;

// Tags a FLAC file (Vorbis comments and a PICTURE block) or an MP3 file (ID3v2.4 frames and an
// APIC) the way common taggers do: argv is the file and the picture file.
constexpr const char* kTagScript = R"PY(
import sys
from mutagen.flac import FLAC, Picture
from mutagen.id3 import (ID3, APIC, TIT2, TPE1, TPE2, TALB, TRCK, TPOS, TDRC, TBPM, TSRC, USLT,
                         TCMP, TSOP, TSO2, TXXX, UFID)
path, picture = sys.argv[1], open(sys.argv[2], "rb").read()
fields = {"TITLE": "Song", "ARTIST": "Artist", "ALBUMARTIST": "Album Artist", "ALBUM": "Album",
          "TRACKNUMBER": "7", "TRACKTOTAL": "12", "DISCNUMBER": "2", "DISCTOTAL": "3",
          "DATE": "2004-05-06", "BPM": "120", "ISRC": "USABC0400001", "LYRICS": "La la",
          "COMPILATION": "1", "ARTISTSORT": "Artist, The", "ALBUMARTISTSORT": "Artist, Album",
          "MUSICBRAINZ_ALBUMID": "22222222-2222-2222-2222-222222222222",
          "MUSICBRAINZ_TRACKID": "11111111-1111-1111-1111-111111111111",
          "REPLAYGAIN_TRACK_GAIN": "-6.50 dB"}
if path.endswith(".flac"):
    f = FLAC(path)
    for k, v in fields.items(): f[k] = v
    p = Picture()
    p.type, p.mime, p.desc, p.data = 3, "image/jpeg", "Front", picture
    f.add_picture(p)
    f.save()
else:
    t = ID3()
    for frame in [TIT2(encoding=3, text="Song"), TPE1(encoding=3, text="Artist"),
                  TPE2(encoding=3, text="Album Artist"), TALB(encoding=3, text="Album"),
                  TRCK(encoding=3, text="7/12"), TPOS(encoding=3, text="2/3"),
                  TDRC(encoding=3, text="2004-05-06"), TBPM(encoding=3, text="120"),
                  TSRC(encoding=3, text="USABC0400001"),
                  USLT(encoding=3, lang="eng", desc="", text="La la"),
                  TCMP(encoding=3, text="1"), TSOP(encoding=3, text="Artist, The"),
                  TSO2(encoding=3, text="Artist, Album"),
                  TXXX(encoding=3, desc="MusicBrainz Album Id",
                       text="22222222-2222-2222-2222-222222222222"),
                  UFID(owner="http://musicbrainz.org",
                       data=b"11111111-1111-1111-1111-111111111111"),
                  TXXX(encoding=3, desc="REPLAYGAIN_TRACK_GAIN", text="-6.50 dB"),
                  APIC(encoding=3, mime="image/jpeg", type=3, desc="Front", data=picture)]:
        t.add(frame)
    t.save(path, v2_version=4)
)PY";

// Wraps text in single quotes for the shell without escaping anything, so every path and the
// embedded script passed through it must hold no single quote; kTagScript uses double quotes only
// for this reason.
std::string Quote(const std::string& text) {
    return "'" + text + "'";  // the test's own paths hold no quote
}

class PictureTagsCliTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        // The tagging script and ReadMutagen both need mutagen, so without it the test is skipped
        // rather than failed.
        if (!test::HaveMutagen()) GTEST_SKIP() << "no mutagen";
    }

    // A two-second tagged source of the kind ("flac" or "mp3") with `picture` as front cover.
    std::string Source(const std::string& kind, const std::string& picture) {
        const std::string wav = dir / "tone.wav";
        // Two channels of 88200 frames at 44100 Hz: the two seconds Source promises.
        test::WriteWav(wav, 44100, 2, test::Tones(2, 88200, 44100));
        const std::string path = dir / ("in/song." + kind);
        fs::create_directories(dir / "in");
        // Both encoders are run through the shell; flac's -f lets it replace a song.flac already
        // in the folder.
        const std::string encode = kind == "flac"
                                       ? "flac -s -f -o " + Quote(path) + " " + Quote(wav)
                                       : "lame --quiet " + Quote(wav) + " " + Quote(path);
        const std::string pictureFile = dir / "cover.jpg";
        test::WriteFile(pictureFile, picture);
        // python3 -c runs the script with the source as sys.argv[1] and the picture file as
        // sys.argv[2]; the script picks Vorbis comments for a path ending in .flac and ID3v2.4
        // frames for any other.
        const std::string tag = "/usr/bin/python3 -c " + Quote(kTagScript) + " " + Quote(path) +
                                " " + Quote(pictureFile);
        // EXPECT, not ASSERT, because gtest's ASSERT cannot return from a function that returns a
        // value; a failed encode or tag is caught again by the caller's check of the source's
        // pictures.
        EXPECT_EQ(std::system(encode.c_str()), 0);
        EXPECT_EQ(std::system(tag.c_str()), 0);
        return path;
    }
};

TEST_F(PictureTagsCliTest, FrontCoverAndAlbumFieldsArriveInM4aAndWma) {
    // A fixed seed gives the same picture bytes on every run, so a failure repeats.
    std::mt19937 random(5);
    // Four fixed header bytes and then one random byte per loop up to exactly 40000 bytes: the
    // data is not a decodable image, so only its exact bytes can be compared.
    std::string picture = "\xFF\xD8\xFF\xE0";
    while (picture.size() < 40000) picture += static_cast<char>(random());
    // Each output's tag setting for -s and the mutagen keys it must hold. M4A keeps track and disc
    // as "7/12" and "2/3", while WMA splits the track into 7 and TotalTracks 12 but keeps
    // PartOfSet as "2/3".
    const struct {
        const char* format;
        const char* tagType;
        Items items;
    } outputs[] = {
        {"m4a",
         "M4AID3TagType=1",
         {{"aART", {"Album Artist"}},
          {"trkn", {"7/12"}},
          {"disk", {"2/3"}},
          {"\xC2\xA9"
           "day",
           {"2004-05-06"}},
          {"tmpo", {"120"}},
          {"cpil", {"1"}},
          {"\xC2\xA9lyr", {"La la"}},
          {"soar", {"Artist, The"}},
          {"soaa", {"Artist, Album"}},
          {"----:com.apple.iTunes:ISRC", {"USABC0400001"}},
          {"----:com.apple.iTunes:MusicBrainz Album Id", {"22222222-2222-2222-2222-222222222222"}},
          {"----:com.apple.iTunes:MusicBrainz Track Id", {"11111111-1111-1111-1111-111111111111"}},
          {"----:com.apple.iTunes:replaygain_track_gain", {"-6.50 dB"}}}},
        {"wma",
         "WMAID3TagType=1",
         {{"WM/AlbumArtist", {"Album Artist"}},
          {"WM/TrackNumber", {"7"}},
          {"TotalTracks", {"12"}},
          {"WM/PartOfSet", {"2/3"}},
          {"WM/Year", {"2004-05-06"}},
          {"WM/BeatsPerMinute", {"120"}},
          {"WM/IsCompilation", {"1"}},
          {"WM/Lyrics", {"La la"}},
          {"WM/ArtistSortOrder", {"Artist, The"}},
          {"WM/AlbumArtistSortOrder", {"Artist, Album"}},
          {"WM/ISRC", {"USABC0400001"}},
          {"MusicBrainz/Album Id", {"22222222-2222-2222-2222-222222222222"}},
          {"MusicBrainz/Track Id", {"11111111-1111-1111-1111-111111111111"}},
          {"replaygain_track_gain", {"-6.50 dB"}}}},
    };
    for (const char* kind : {"flac", "mp3"}) {
        const std::string source = Source(kind, picture);
        const test::MutagenFile in = test::ReadMutagen(source);
        // One picture in the source proves the tagging script ran; without it every later check
        // would fail for the wrong reason.
        ASSERT_TRUE(in.ok && in.pictures.size() == 1) << kind << ": the source is not tagged";
        for (const auto& out : outputs) {
            SCOPED_TRACE(std::string(kind) + " to " + out.format);
            // Both outputs of a source kind share one folder, as their extensions differ.
            const std::string folder = dir / (std::string("out-") + kind);
            test::CliRunner cli(dir.path());
            const test::CliResult r =
                cli.Run({"-q", "-f", out.format, "-s", out.tagType, "-o", folder, source});
            ASSERT_EQ(r.code, 0) << r.err;
            const std::string path = folder + "/song." + out.format;
            const test::MutagenFile m = test::ReadMutagen(path);
            ASSERT_TRUE(m.ok);
            // Only the listed keys are checked; any further items the output holds are allowed.
            for (const auto& [key, values] : out.items) {
                auto it = m.items.find(key);
                ASSERT_NE(it, m.items.end()) << key;
                EXPECT_EQ(it->second, values) << key;
            }
            ASSERT_EQ(m.pictures.size(), 1u);
            EXPECT_EQ(m.pictures[0].mime, "image/jpeg");
            // The whole byte string is compared, so any change to the picture data in transit
            // fails here.
            EXPECT_TRUE(m.pictures[0].data == picture);
            // Picture type 3 and the "Front" description are checked for WMA only; M4A keeps
            // neither.
            if (std::string(out.format) == "wma") {
                EXPECT_EQ(m.pictures[0].type, 3);
                EXPECT_EQ(m.pictures[0].description, "Front");
            }
            // FFmpeg's demuxer is a second reader beside mutagen and must also find the album
            // artist.
            EXPECT_EQ(test::FfmpegTags(path)["album_artist"], "Album Artist");
        }
    }
}

}  // namespace
}  // namespace brevimo
