// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CUE sheets: the line format that describes an album ripped as one audio file (or a few) and
// the tracks in it. The parser reads the commands an album needs (FILE, TRACK, INDEX, TITLE,
// PERFORMER, SONGWRITER, REM GENRE/DATE/COMMENT), skips the others, and reports a damaged sheet
// with the line it stopped at. Times are in CD frames, 75 to the second.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/TagRecord.h"

namespace brevimo {

inline constexpr int kCdFramesPerSecond = 75;

struct CueTrack {
    int number = 0;
    size_t file = 0;  // index into CueSheet::files
    std::string title, performer, songwriter;
    int64_t pregap = -1;  // INDEX 00, -1 when the track has none
    int64_t start = -1;   // INDEX 01
};

struct CueSheet {
    std::vector<std::string> files;  // as the sheet names them, in UTF-8
    std::string title, performer, songwriter, genre, date, comment;
    std::vector<CueTrack> tracks;
};

// Sheets are small; anything bigger is no sheet.
inline constexpr size_t kMaxCueSheetBytes = 1 << 20;

// Parses the sheet's bytes: UTF-8 (with or without a byte order mark) or, when they are not
// valid UTF-8, Latin-1; lines end in LF, CRLF or CR. False with a message ("line 7: ...") when
// the sheet is damaged: a track outside a FILE, an INDEX outside a TRACK, a malformed time,
// a track without INDEX 01, track numbers or INDEX 01 times that do not rise, or no track.
bool ParseCueSheet(std::string_view bytes, CueSheet& sheet, std::string* error = nullptr);

// Where one track lies in its file, in CD frames: from the track's INDEX 01 (from the file's
// start for the first track of a file, so that audio before it stays with that track) to the
// next track's INDEX 01 in the same file (a pregap belongs to the end of the track before), or
// to the file's end (end -1).
struct CueSpan {
    int64_t start = 0;
    int64_t end = -1;
};
CueSpan CueTrackSpan(const CueSheet& sheet, size_t track);

// A time in CD frames as a sample position at `rate`, exactly (rounded down where 75 does not
// divide the rate).
inline int64_t CdFramesToSamples(int64_t frames, int rate) {
    return frames * rate / kCdFramesPerSecond;
}

// The tags of one track as the sheet gives them: the track's title, performer and songwriter
// (the album's where the track has none), the album's title, genre and date, the track number
// and the number of tracks. Fields the sheet does not give stay empty.
TagRecord CueTrackTags(const CueSheet& sheet, size_t track);

// One track of a sheet as a row of the file list and a conversion: the sheet, the track's
// number, its span in CD frames and its tags from the sheet.
struct CueCut {
    std::string sheet;
    int track = 0;
    CueSpan span;
    TagRecord tags;
};

}  // namespace brevimo
