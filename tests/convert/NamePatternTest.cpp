// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Output names from tags, and names FAT/exFAT/NTFS volumes take.
#include <gtest/gtest.h>

#include "base/Text.h"
#include "convert/driver/NamePattern.h"

namespace brevimo {
namespace {

// The track comes from "3/12" with number 3. DISCNUMBER "2/3" expands as disc 2, and ALBUMARTIST
// is read from the extra map.
TagRecord Tagged() {
    TagRecord t;
    t.artist = "Artist";
    t.album = "Album";
    t.title = "Song";
    t.trackText = "3/12";
    t.track = 3;
    t.year = "1999";
    t.genre = "Rock";
    t.extra["ALBUMARTIST"] = {"Various"};
    t.extra["DISCNUMBER"] = {"2/3"};
    return t;
}

// Untagged fields fall back to "Unknown ..." with disc 1 and track 00. The title falls back to the
// source name without its extension, and {folder} is the source's parent folder.
TEST(NamePatternTest, FieldsFallBacksAndHostileTags) {
    const std::string source = "/music/Some Album/07 x.flac";
    TagRecord untagged;
    TagRecord artistOnly;
    artistOnly.artist = "Solo";
    TagRecord hostile = Tagged();
    hostile.artist = "AC/DC";
    hostile.album = "../../etc";
    hostile.title = "a\tb\nc\\d";
    TagRecord dots = Tagged();
    dots.artist = "..";
    dots.album = ".hidden";
    TagRecord badBytes = Tagged();
    // The literal is split so "B" is not read as part of the \xfe escape.
    badBytes.title =
        "A\xff\xfe"
        "B";
    struct Case {
        const char* pattern;
        const TagRecord& tags;
        std::string expected;
    } cases[] = {
        {"{albumartist}/{album}/{disc}-{track:02} {title}", Tagged(), "Various/Album/2-03 Song"},
        {"{artist} - {year} - {genre}/{track}", Tagged(), "Artist - 1999 - Rock/3"},
        {"{albumartist}/{album}/{disc}-{track:02} {title}", untagged,
         "Unknown Artist/Unknown Album/1-00 07 x"},
        {"{artist}/{year}/{genre}/{title}", untagged,
         "Unknown Artist/Unknown Year/Unknown Genre/07 x"},
        // No album artist: the artist.
        {"{albumartist}", artistOnly, "Solo"},
        {"{folder}/{name}", untagged, "Some Album/07 x"},
        // A tag's '/' and '\' are characters, never folders; nothing climbs out.
        {"{artist}/{album}/{title}", hostile, "AC_DC/_.._etc/a_b_c_d"},
        {"{artist}/{album}", dots, "_/hidden"},
        {"../{title}", Tagged(), "_/Song"},
        {"/{artist}//{title}", Tagged(), "Artist/Song"},
        {"{title}", badBytes, "A__B"},
        // Not a field: kept as written.
        {"{foo} {track:x} {title", Tagged(), "{foo} {track:x} {title"},
        {"{track:03}", Tagged(), "003"},
    };
    // In hostile tags '/', '\', tab and newline become '_'. Leading dots are dropped, an all-dot
    // part becomes "_", empty parts vanish, and each invalid byte becomes '_'.
    for (const Case& c : cases)
        EXPECT_EQ(ExpandNamePattern(c.pattern, c.tags, source), c.expected) << c.pattern;
}

// A 400-character title is cut between characters, leaving room for the extension and a number.
TEST(NamePatternTest, LongTitleIsCutBetweenCharacters) {
    TagRecord t = Tagged();
    // 400 copies of a two-byte character, 800 bytes in all.
    for (int i = 0; i < 400; ++i) t.title += "\xC3\xA9";
    const std::string name = ExpandNamePattern("{artist}/{title}", t, "/m/x.flac");
    ASSERT_EQ(name.rfind("Artist/Song", 0), 0u) << name;
    const std::string last = name.substr(7);
    EXPECT_LE(last.size(), kPatternNameBytes);
    // Since each character is two bytes, a cut between characters can lose at most one byte below
    // the limit.
    EXPECT_GT(last.size(), kPatternNameBytes - 2);
    EXPECT_TRUE(IsValidUtf8(last));
}

// Reserved characters and control bytes become '_'. Trailing dots and spaces are trimmed. Device
// names get '_' after the stem whatever their case, while CONSOLE and COM10 are left alone.
TEST(NamePatternTest, SafeNamesForEachRule) {
    std::string accents, emoji;
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    for (int i = 0; i < 200; ++i) emoji += "\xF0\x9F\x98\x80";  // two UTF-16 units each
    std::string accents251, emoji125;
    for (int i = 0; i < 251; ++i) accents251 += "\xC3\xA9";
    for (int i = 0; i < 125; ++i) emoji125 += "\xF0\x9F\x98\x80";
    struct Case {
        std::string name, ext, expected;
    } cases[] = {
        {"a<b>c:d\"e/f\\g|h?i*j.mp3", ".mp3", "a_b_c_d_e_f_g_h_i_j.mp3"},
        {"tab\there\x01.mp3", ".mp3", "tab_here_.mp3"},
        {"Folder. . ", "", "Folder"},
        {"...", "", "_"},
        {"CON", "", "CON_"},
        {"nul.txt", "", "nul_.txt"},
        {"con.mp3", ".mp3", "con_.mp3"},
        {"COM1 .mp3", ".mp3", "COM1_ .mp3"},
        {"Lpt9", "", "Lpt9_"},
        {"CONSOLE.mp3", ".mp3", "CONSOLE.mp3"},
        {"COM10", "", "COM10"},
        {accents + ".mp3", ".mp3", accents251 + ".mp3"},
        {emoji + ".mp3", ".mp3", emoji125 + ".mp3"},
        {"bad\xff"
         "byte.mp3",
         ".mp3", "bad_byte.mp3"},
    };
    // The limit counts UTF-16 units. 251 accented characters plus ".mp3" make 255, and 125 emoji
    // at two units each plus 4 make 254, since 126 would need 256.
    for (const Case& c : cases) EXPECT_EQ(SafeFileName(c.name, c.ext), c.expected) << c.name;
    // Every path part is cleaned on its own, and CON gets its '_' even without an extension.
    EXPECT_EQ(SafeRelativePath("a:b/Trailing./CON", ".mp3"), "a_b/Trailing/CON_");
}

}  // namespace
}  // namespace brevimo
