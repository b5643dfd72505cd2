// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The CUE sheet parser on sheets as rippers write them (quoted and unquoted values, CRLF, Latin-1,
// pregaps, several files) and on damaged ones, and the spans and tags made of a sheet.
#include <gtest/gtest.h>

#include "sources/CueSheet.h"

namespace brevimo {
namespace {

constexpr const char* kAlbum =
    "\xEF\xBB\xBFREM GENRE \"Folk Rock\"\r\n"
    "REM DATE 1994\r\n"
    "REM COMMENT \"ExactRip\"\r\n"
    "CATALOG 0000000000000\r\n"
    "PERFORMER \"The Band\"\r\n"
    "SONGWRITER Someone Else\r\n"
    "TITLE \"Live Album\"\r\n"
    "FILE \"album.flac\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"Opening\"\r\n"
    "    INDEX 00 00:00:00\r\n"
    "    INDEX 01 00:00:32\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE \"Second Song\"\r\n"
    "    PERFORMER \"Guest\"\r\n"
    "    FLAGS DCP\r\n"
    "    INDEX 00 03:58:50\r\n"
    "    INDEX 01 04:00:00\r\n"
    "  track 03 audio\r\n"
    "    title Third unquoted  \r\n"
    "    index 01 07:12:74\r\n";

TEST(CueSheet, AnAlbumAsRippersWriteIt) {
    CueSheet s;
    std::string error;
    ASSERT_TRUE(ParseCueSheet(kAlbum, s, &error)) << error;
    EXPECT_EQ(s.genre, "Folk Rock");
    EXPECT_EQ(s.date, "1994");
    EXPECT_EQ(s.comment, "ExactRip");
    EXPECT_EQ(s.performer, "The Band");
    EXPECT_EQ(s.songwriter, "Someone Else");
    EXPECT_EQ(s.title, "Live Album");
    ASSERT_EQ(s.files, std::vector<std::string>{"album.flac"});
    ASSERT_EQ(s.tracks.size(), 3u);
    EXPECT_EQ(s.tracks[0].start, 32);
    EXPECT_EQ(s.tracks[1].pregap, (3 * 60 + 58) * 75 + 50);
    EXPECT_EQ(s.tracks[1].start, 4 * 60 * 75);
    EXPECT_EQ(s.tracks[2].title, "Third unquoted");
    EXPECT_EQ(s.tracks[2].start, (7 * 60 + 12) * 75 + 74);

    // Audio before track 1's INDEX 01 stays in track 1; a pregap ends the track before.
    const CueSpan spans[] = {CueTrackSpan(s, 0), CueTrackSpan(s, 1), CueTrackSpan(s, 2)};
    EXPECT_EQ(spans[0].start, 0);
    EXPECT_EQ(spans[0].end, 4 * 60 * 75);
    EXPECT_EQ(spans[1].start, 4 * 60 * 75);
    EXPECT_EQ(spans[1].end, s.tracks[2].start);
    EXPECT_EQ(spans[2].start, s.tracks[2].start);
    EXPECT_EQ(spans[2].end, -1);

    const TagRecord t2 = CueTrackTags(s, 1);
    EXPECT_EQ(t2.title, "Second Song");
    EXPECT_EQ(t2.artist, "Guest");
    EXPECT_EQ(t2.album, "Live Album");
    EXPECT_EQ(t2.composer, "Someone Else");
    EXPECT_EQ(t2.genre, "Folk Rock");
    EXPECT_EQ(t2.year, "1994");
    EXPECT_EQ(t2.track, 2);
    EXPECT_EQ(t2.Extra("ALBUMARTIST"), "The Band");
    EXPECT_EQ(t2.Extra("TRACKTOTAL"), "3");
    EXPECT_EQ(CueTrackTags(s, 0).artist, "The Band");
}

TEST(CueSheet, Latin1AndSeveralFiles) {
    const std::string sheet =
        "TITLE Caf\xe9 del Mar\n"
        "FILE disc one.wav WAVE\n"
        "TRACK 1 AUDIO\n"
        "PERFORMER \"Bj\xf6rk\n"  // no closing quote: the rest of the line
        "INDEX 01 00:00:10\n"
        "TRACK 2 AUDIO\n"
        "INDEX 01 00:01:00\n"
        "FILE \"two.wav\" WAVE\r"  // a lone CR ends a line too
        "TRACK 3 AUDIO\n"
        "INDEX 00 00:00:00\n"
        "INDEX 01 00:02:00";
    CueSheet s;
    std::string error;
    ASSERT_TRUE(ParseCueSheet(sheet, s, &error)) << error;
    EXPECT_EQ(s.title, "Caf\u00e9 del Mar");
    EXPECT_EQ(s.tracks[0].performer, "Bj\u00f6rk");
    EXPECT_EQ(s.files, (std::vector<std::string>{"disc one.wav", "two.wav"}));
    EXPECT_EQ(s.tracks[1].file, 0u);
    EXPECT_EQ(s.tracks[2].file, 1u);
    // The last track of a file runs to its end; the first of the next starts at its start.
    EXPECT_EQ(CueTrackSpan(s, 1).end, -1);
    EXPECT_EQ(CueTrackSpan(s, 2).start, 0);
}

TEST(CueSheet, DamagedSheetsAreRefusedWithTheirLine) {
    const struct {
        const char* sheet;
        const char* error;
    } cases[] = {
        {"", "line 0: no TRACK"},
        {"TRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: TRACK before any FILE"},
        {"INDEX 01 00:00:00\n", "line 1: INDEX outside a TRACK"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "line 3: malformed INDEX"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", "line 3: malformed INDEX"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 1:2\n", "line 3: malformed INDEX"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 -1:00:00\n", "line 3: malformed INDEX"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         "line 3: track 1 has no INDEX 01"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", "line 3: track 1 has no INDEX 01"},
        {"FILE a.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n",
         "line 4: track numbers do not rise"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
         "line 5: INDEX 01 does not follow the track before"},
        {"FILE a.wav WAVE\nTRACK 100 AUDIO\nINDEX 01 00:00:00\n", "line 2: bad track number"},
        {"FILE \"\" WAVE\n", "line 1: FILE without a name"},
    };
    for (const auto& c : cases) {
        CueSheet s;
        std::string error;
        EXPECT_FALSE(ParseCueSheet(c.sheet, s, &error)) << c.sheet;
        EXPECT_EQ(error, c.error) << c.sheet;
    }
    // A NUL inside the sheet (the literal above ends at it, so give the length).
    static const char kWithNul[] = "FILE a.wav WAVE\nTRACK 01\0 AUDIO\nINDEX 01 00:00:00\n";
    const std::string withNul(kWithNul, sizeof kWithNul - 1);
    CueSheet s;
    std::string error;
    EXPECT_FALSE(ParseCueSheet(withNul, s, &error));
    EXPECT_EQ(error, "line 0: not a text file");
    // A token far beyond any buffer a sheet needs is a plain value.
    const std::string longTitle(5000, 'x');
    EXPECT_TRUE(ParseCueSheet(
        "FILE a.wav WAVE\nTRACK 01 AUDIO\nTITLE \"" + longTitle + "\"\nINDEX 01 00:00:00\n", s,
        &error));
    EXPECT_EQ(s.tracks[0].title, longTitle);
}

TEST(CueSheet, CdFramesBecomeExactSamplePositions) {
    // 75 divides 44100 and 48000: every frame is a whole number of samples.
    EXPECT_EQ(CdFramesToSamples((4 * 60) * 75 + 1, 44100), 4 * 60 * 44100 + 588);
    EXPECT_EQ(CdFramesToSamples(74, 48000), 74 * 640);
    // 99 minutes at 192 kHz do not overflow.
    EXPECT_EQ(CdFramesToSamples(99LL * 60 * 75, 192000), 99LL * 60 * 192000);
    // 8000 / 75 is no whole number: rounded down.
    EXPECT_EQ(CdFramesToSamples(1, 8000), 106);
}

}  // namespace
}  // namespace brevimo
