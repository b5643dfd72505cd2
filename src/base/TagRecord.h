// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tags of one file as one value: what a source reads from its input, what the tag step
// fills from the options, and what every writer stores. Each writer takes the whole record and
// picks the fields its format holds.
#pragma once

#include <string>

namespace brevimo {

struct TagRecord {
    std::string title, artist, album, year, genre, comment, composer, copyright;
    // The track as text: a source's own text ("07", "3/12") or the option's number in decimal.
    std::string trackText;
    // The track as a number: the option's number, or the leading digits of a source's text.
    int track = 0;
    // Further fields (more texts, pictures) go here, each empty when the file has none, so that
    // a writer that does not store a field yet is not touched by its arrival.
};

// Every text field of the record, for the rules that hold for all of them alike (the UTF-8
// check, the Latin-1 reading, "is anything there"). A text field added above goes here too.
inline constexpr std::string TagRecord::*kTagRecordTexts[] = {
    &TagRecord::title,    &TagRecord::artist,    &TagRecord::album,
    &TagRecord::year,     &TagRecord::genre,     &TagRecord::comment,
    &TagRecord::composer, &TagRecord::copyright, &TagRecord::trackText,
};

}  // namespace brevimo
