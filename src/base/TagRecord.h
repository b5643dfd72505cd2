// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tags of one file as one value: what a source reads from its input, what the tag step
// fills from the options, and what every writer stores. Each writer takes the whole record and
// picks the fields its format holds.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace brevimo {

struct TagRecord {
    std::string title, artist, album, year, genre, comment, composer, copyright;
    // The track as text: a source's own text ("07", "3/12") or the option's number in decimal.
    std::string trackText;
    // The track as a number: the option's number, or the leading digits of a source's text.
    int track = 0;
    // Further fields, each empty when the file has none, so that a writer that does not store a
    // field is not touched by its arrival.

    // Fields beyond the nine, under TagLib's property-map names (ALBUMARTIST, DISCNUMBER,
    // DISCTOTAL, TRACKTOTAL, DATE, BPM, ISRC, LYRICS, COMPILATION, ALBUMARTISTSORT,
    // MUSICBRAINZ_TRACKID, REPLAYGAIN_TRACK_GAIN ...), each with its values in the file's order.
    // A writer stores a key where its format has a standard place for it and skips the others.
    std::map<std::string, std::vector<std::string>> extra;

    struct Picture {
        int type = 3;      // as ID3v2 APIC and FLAC PICTURE number it: 3 front cover, 0 other ...
        std::string mime;  // "image/jpeg", "image/png"
        std::string description;
        std::string data;  // the image file's bytes
    };
    std::vector<Picture> pictures;

    // The first value of an extra field, or empty.
    const std::string& Extra(const std::string& key) const {
        static const std::string kNone;
        auto it = extra.find(key);
        return it == extra.end() || it->second.empty() ? kNone : it->second.front();
    }
};

// Every text field of the record, for the rules that hold for all of them alike (the UTF-8
// check, the Latin-1 reading, "is anything there"). A text field added above goes here too.
inline constexpr std::string TagRecord::*kTagRecordTexts[] = {
    &TagRecord::title,    &TagRecord::artist,    &TagRecord::album,
    &TagRecord::year,     &TagRecord::genre,     &TagRecord::comment,
    &TagRecord::composer, &TagRecord::copyright, &TagRecord::trackText,
};

}  // namespace brevimo
