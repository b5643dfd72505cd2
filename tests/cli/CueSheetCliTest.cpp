// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CUE sheets through the real brevimo-cli: an album ripped as one FLAC file (written by
// libsndfile) and its sheet become one output per track, cut to the sample at the sheet's
// INDEX 01 points; the outputs read back (libsndfile for the audio, FFmpeg for the tags) hold
// exactly the source's samples and the sheet's tags. Damaged sheets fail row by row.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/CliRunner.h"
#include "support/FfmpegTags.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr int kRate = 44100;
constexpr int kFramesPerCd = kRate / 75;  // 588

// Noise-like stereo samples: any misplaced cut shows as a mismatch.
std::vector<int16_t> Album(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    uint32_t x = 12345;
    for (auto& s : out) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<int16_t>(x >> 16);
    }
    return out;
}

// Three tracks: audio before track 1's INDEX 01, a pregap (INDEX 00) before track 2.
constexpr const char* kSheet =
    "REM GENRE \"Folk\"\r\n"
    "REM DATE 1994\r\n"
    "PERFORMER \"The Band\"\r\n"
    "TITLE \"Live Album\"\r\n"
    "FILE \"album.flac\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"Opening\"\r\n"
    "    INDEX 01 00:00:20\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE \"Second\"\r\n"
    "    PERFORMER \"Guest\"\r\n"
    "    INDEX 00 00:01:50\r\n"
    "    INDEX 01 00:02:07\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    TITLE \"Third\"\r\n"
    "    INDEX 01 00:03:71\r\n";

// The first two columns of --list's lines (the row's name and its length), space-separated.
std::string NamesAndLengths(const std::string& out) {
    std::istringstream lines(out);
    std::string line, result;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        const size_t tab2 = line.find('\t', tab + 1);
        result += line.substr(0, tab) + " " + line.substr(tab + 1, tab2 - tab - 1) + "\n";
    }
    return result;
}

class CueSheetCliTest : public ::testing::Test {
protected:
    TempDir dir;
    std::vector<int16_t> album;
    int albumFrames = 5 * kRate + 123;  // not a whole CD frame

    void SetUp() override {
        album = Album(albumFrames);
        ASSERT_TRUE(
            test::WriteWav(dir / "album.flac", kRate, 2, album, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    }

    test::CliResult Run(const std::vector<std::string>& args) {
        return test::CliRunner(dir.path()).Run(args);
    }
};

TEST_F(CueSheetCliTest, TracksAreCutToTheSampleAndTaggedFromTheSheet) {
    // FLAC and WAV sources seek to each track's start; the cuts must land on the same samples.
    ASSERT_TRUE(test::WriteWav(dir / "album.wav", kRate, 2, album));
    for (const std::string audio : {"album.flac", "album.wav"}) {
        std::string sheet = kSheet;
        sheet.replace(sheet.find("album.flac"), 10, audio);
        test::WriteFile(dir / "album.cue", sheet);
        const std::string out = dir / ("out-" + audio);
        const test::CliResult r = Run({"-q", "-f", "flac", "-o", out, dir / "album.cue"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string source = dir / audio;
        EXPECT_EQ(r.out, source + "#1\t01 - Opening.flac\n" + source + "#2\t02 - Second.flac\n" +
                             source + "#3\t03 - Third.flac\n");

        const int64_t cuts[] = {0, (2 * 75 + 7) * kFramesPerCd, (3 * 75 + 71) * kFramesPerCd,
                                albumFrames};
        const char* names[] = {"01 - Opening.flac", "02 - Second.flac", "03 - Third.flac"};
        std::vector<int16_t> joined;
        for (int i = 0; i < 3; ++i) {
            const test::DecodedWav track = test::ReadWav(out + "/" + names[i]);
            EXPECT_EQ(track.samplerate, kRate);
            EXPECT_EQ(track.frames, cuts[i + 1] - cuts[i]) << audio << " " << names[i];
            joined.insert(joined.end(), track.samples.begin(), track.samples.end());
        }
        EXPECT_TRUE(joined == album) << audio << ": the tracks put together differ from the album";

        const test::TagMap t2 = test::FfmpegTags(out + "/02 - Second.flac");
        EXPECT_EQ(t2.at("TITLE"), "Second");
        EXPECT_EQ(t2.at("ARTIST"), "Guest");
        EXPECT_EQ(t2.at("ALBUM"), "Live Album");
        EXPECT_EQ(t2.at("GENRE"), "Folk");
        EXPECT_EQ(t2.at("DATE"), "1994");
        EXPECT_EQ(t2.at("track"), "2");
        EXPECT_EQ(test::FfmpegTags(out + "/01 - Opening.flac").at("ARTIST"), "The Band");
    }
}

TEST_F(CueSheetCliTest, ListAndJsonRowsAreKeyedByFileAndTrack) {
    test::WriteFile(dir / "album.cue", kSheet);
    // The same sheet twice lists its tracks once; the audio file itself is a row of its own.
    test::CliResult r = Run({"--list", dir / "album.cue", dir / "album.cue", dir / "album.flac"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string flac = dir / "album.flac";
    EXPECT_EQ(NamesAndLengths(r.out),
              flac + "#1 00:02\n" + flac + "#2 00:01\n" + flac + "#3 00:01\n" + flac + " 00:05\n");

    r = Run({"--json", "-q", "-f", "wav", "-o", dir / "out", dir / "album.cue"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int track = 0;
    while (std::getline(lines, line)) {
        const auto o = nlohmann::json::parse(line);
        if (o["type"] != "file") continue;
        ++track;
        EXPECT_EQ(o["input"], flac);
        EXPECT_EQ(o["track"], track);
        EXPECT_EQ(o["cue_sheet"], dir / "album.cue");
    }
    EXPECT_EQ(track, 3);
}

TEST_F(CueSheetCliTest, Latin1SheetMissingFileAndIndexPastTheEnd) {
    // Latin-1 titles come out as UTF-8, in names and tags.
    test::WriteFile(dir / "latin1.cue",
                    "FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nTITLE \"Caf\xe9\"\n"
                    "INDEX 01 00:00:00\nTRACK 02 AUDIO\nTITLE \"Na\xefve\"\nINDEX 01 00:04:00\n");
    test::CliResult r = Run({"-q", "-f", "flac", "-o", dir / "a", dir / "latin1.cue"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::FfmpegTags(dir / "a/01 - Caf\u00e9.flac").at("TITLE"), "Caf\u00e9");
    EXPECT_EQ(test::ReadWav(dir / "a/02 - Na\u00efve.flac").frames, albumFrames - 4 * kRate);

    // A sheet naming a file that is not there: each of its tracks fails to load.
    test::WriteFile(dir / "missing.cue",
                    "FILE \"gone.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                    "TRACK 02 AUDIO\nINDEX 01 00:01:00\n");
    r = Run({"-q", "-f", "flac", "-o", dir / "b", dir / "missing.cue"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, (dir / "gone.flac") + "#1\tFailed to load\n" + (dir / "gone.flac") +
                         "#2\tFailed to load\n");

    // A track that starts past the file's end fails; the track before it runs to the end.
    test::WriteFile(dir / "beyond.cue",
                    "FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                    "TRACK 02 AUDIO\nINDEX 01 10:00:00\n");
    r = Run({"-q", "-f", "flac", "-o", dir / "c", dir / "beyond.cue"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, (dir / "album.flac") + "#1\t01.flac\n" + (dir / "album.flac") +
                         "#2\tConversion Failure\n");
    EXPECT_EQ(test::ReadWav(dir / "c/01.flac").frames, albumFrames);
    EXPECT_FALSE(fs::exists(dir / "c/02.flac"));

    // A damaged sheet is one failed row, with its reason on stderr.
    test::WriteFile(dir / "damaged.cue", "FILE \"album.flac\" WAVE\nINDEX 01 00:00:00\n");
    r = Run({"-q", "-f", "flac", "-o", dir / "d", dir / "damaged.cue"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, (dir / "damaged.cue") + "\tFailed to load\n");
    EXPECT_NE(r.err.find("line 2: INDEX outside a TRACK"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "d"));
}

TEST_F(CueSheetCliTest, AFolderListsTheSheetInsteadOfTheFileItNames) {
    fs::create_directory(dir / "music");
    fs::rename(dir / "album.flac", dir / "music/album.flac");
    test::WriteFile(dir / "music/album.cue", kSheet);
    test::WriteWav(dir / "music/other.wav", kRate, 2, Album(kRate));
    const std::string flac = dir / "music/album.flac";

    test::CliResult r = Run({"--list", "-s", "EnableExtFilter=0", dir / "music"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(NamesAndLengths(r.out), flac + "#1 00:02\n" + flac + "#2 00:01\n" + flac +
                                          "#3 00:01\n" + (dir / "music/other.wav") + " 00:01\n");

    r = Run({"--list", "-s", "CueSheetsOnAddFolder=0", dir / "music"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(NamesAndLengths(r.out), flac + " 00:05\n" + (dir / "music/other.wav") + " 00:01\n");
}

}  // namespace
}  // namespace brevimo
