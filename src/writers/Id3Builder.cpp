// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/Id3Builder.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/uniquefileidentifierframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "base/Text.h"
#include "tags/TagFill.h"

namespace brevimo {

namespace {

// The ID3v1 genres with the later extensions, in index order.
constexpr std::array<std::string_view, 148> kGenres = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alt. Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk/Rock",
    "National Folk",
    "Swing",
    "Fast-Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A Cappella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Afro-Punk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Trash Metal",
    "Anime",
    "Jpop",
    "Synthpop",
};

// Other published spellings of the same entries: other lists, older and newer names. A name
// typed or picked in any of them means the same genre.
constexpr std::pair<std::string_view, int> kGenreSpellings[] = {
    {"Jazz-Funk", 29},   {"AlternRock", 40}, {"Alternative Rock", 40}, {"Psychedelic", 67},
    {"Folk-Rock", 81},   {"Folk Rock", 81},  {"Fast Fusion", 84},      {"Bebop", 85},
    {"Avant-garde", 90}, {"A capella", 123}, {"Dancehall", 125},       {"Hardcore Techno", 129},
    {"Negerpunk", 133},  {"Worldbeat", 133}, {"Thrash Metal", 144},
};

constexpr int kOtherGenre = 12;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Texts are UTF-8; one that is not came from an older tag in Latin-1 and is kept as that.
TagLib::String ToTagString(std::string_view text) {
    const std::string bytes(text);
    return TagLib::String(bytes, IsValidUtf8(text) ? TagLib::String::UTF8 : TagLib::String::Latin1);
}

// ID3v1 holds Latin-1 only and TagLib drops a whole field that is not; keep the rest of the
// field readable instead.
TagLib::String ToLatin1Field(std::string_view text) {
    TagLib::String s = ToTagString(text);
    for (auto it = s.begin(); it != s.end(); ++it)
        if (static_cast<unsigned>(*it) > 0xFF) *it = L'?';
    return s;
}

// A frame that renders itself for revision 2.3: plain frame sizes, and UTF-16 where Latin-1 is
// not enough (TagLib keeps a frame's revision in its header, reachable from a subclass only).
template <class Frame>
struct Revision3 : Frame {
    template <class... Args>
    explicit Revision3(Args&&... args) : Frame(std::forward<Args>(args)...) {
        this->header()->setVersion(3);
    }
};

using FrameList = std::vector<std::unique_ptr<TagLib::ID3v2::Frame>>;

void AddText(FrameList& frames, const char* id, std::string_view text) {
    // Latin-1 is the format's default; TagLib moves a frame to UTF-16 when its text needs it.
    auto frame = std::make_unique<Revision3<TagLib::ID3v2::TextIdentificationFrame>>(
        TagLib::ByteVector(id, 4), TagLib::String::Latin1);
    frame->setText(ToTagString(text));
    frames.push_back(std::move(frame));
}

// The further fields with a frame of their own in revision 2.3.
constexpr std::pair<std::string_view, const char*> kTextFrames[] = {
    {"ALBUMARTIST", "TPE2"},
    {"BPM", "TBPM"},
    {"ISRC", "TSRC"},
    {"COMPILATION", "TCMP"},
    {"ALBUMARTISTSORT", "TSO2"},
    {"ALBUMSORT", "TSOA"},
    {"ARTISTSORT", "TSOP"},
    {"TITLESORT", "TSOT"},
    {"COMPOSERSORT", "TSOC"},
    {"CONDUCTOR", "TPE3"},
    {"REMIXER", "TPE4"},
    {"LYRICIST", "TEXT"},
    {"LABEL", "TPUB"},
    {"SUBTITLE", "TIT3"},
    {"MEDIA", "TMED"},
    {"LANGUAGE", "TLAN"},
};

// Further fields kept in TXXX frames under the descriptions taggers and TagLib agree on.
constexpr std::pair<std::string_view, const char*> kUserFrames[] = {
    {"MUSICBRAINZ_ALBUMID", "MusicBrainz Album Id"},
    {"MUSICBRAINZ_ARTISTID", "MusicBrainz Artist Id"},
    {"MUSICBRAINZ_ALBUMARTISTID", "MusicBrainz Album Artist Id"},
    {"MUSICBRAINZ_RELEASEGROUPID", "MusicBrainz Release Group Id"},
    {"MUSICBRAINZ_RELEASETRACKID", "MusicBrainz Release Track Id"},
    {"MUSICBRAINZ_WORKID", "MusicBrainz Work Id"},
    {"RELEASECOUNTRY", "MusicBrainz Album Release Country"},
    {"RELEASESTATUS", "MusicBrainz Album Status"},
    {"RELEASETYPE", "MusicBrainz Album Type"},
    {"ACOUSTID_ID", "Acoustid Id"},
    {"REPLAYGAIN_TRACK_GAIN", "replaygain_track_gain"},
    {"REPLAYGAIN_TRACK_PEAK", "replaygain_track_peak"},
    {"REPLAYGAIN_ALBUM_GAIN", "replaygain_album_gain"},
    {"REPLAYGAIN_ALBUM_PEAK", "replaygain_album_peak"},
};

// Written into frames of their own below, or into the nine's frames.
constexpr std::string_view kSpecialKeys[] = {"DATE",        "DISCNUMBER",          "DISCTOTAL",
                                             "LYRICS",      "MUSICBRAINZ_TRACKID", "TRACKTOTAL",
                                             "ORIGINALDATE"};

// A field's values in one text: revision 2.3 has no list of values, "/" is its separator.
std::string Joined(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& value : values) text += (text.empty() ? "" : "/") + value;
    return text;
}

bool AllDigits(std::string_view s, size_t from, size_t count) {
    if (s.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

void AddUserText(FrameList& frames, const std::string& description, const std::string& text) {
    auto frame = std::make_unique<Revision3<TagLib::ID3v2::UserTextIdentificationFrame>>(
        TagLib::String::Latin1);
    frame->setDescription(ToTagString(description));
    frame->setText(ToTagString(text));
    frames.push_back(std::move(frame));
}

// The further fields: album-level texts, sort names, identifiers, lyrics, gains, then the
// pictures. A field that revision 2.3 has no frame for goes into a TXXX frame under its name.
void AddFurther(FrameList& frames, const TagRecord& t) {
    // Revision 2.3 holds a date as TYER, TDAT (DDMM) and TIME (HHMM); TDAT only completes a
    // year of four digits.
    const std::string& date = t.Extra("DATE");
    if (t.year.size() == 4 && date.starts_with(t.year) && AllDigits(date, 0, 4) &&
        date.size() >= 10 && date[4] == '-' && date[7] == '-' && AllDigits(date, 5, 2) &&
        AllDigits(date, 8, 2)) {
        AddText(frames, "TDAT", date.substr(8, 2) + date.substr(5, 2));
        if (date.size() >= 16 && date[10] == 'T' && date[13] == ':' && AllDigits(date, 11, 2) &&
            AllDigits(date, 14, 2))
            AddText(frames, "TIME", date.substr(11, 2) + date.substr(14, 2));
    }
    const std::string& original = t.Extra("ORIGINALDATE");
    if (AllDigits(original, 0, 4)) AddText(frames, "TORY", original.substr(0, 4));
    if (const std::string& disc = t.Extra("DISCNUMBER"); !disc.empty()) {
        const std::string& total = t.Extra("DISCTOTAL");
        AddText(frames, "TPOS", total.empty() ? disc : disc + "/" + total);
    }
    for (const auto& [key, values] : t.extra) {
        if (values.empty()) continue;
        bool done = false;
        for (std::string_view special : kSpecialKeys) done = done || key == special;
        for (const auto& [name, id] : kTextFrames)
            if (!done && key == name) {
                AddText(frames, id, Joined(values));
                done = true;
            }
        for (const auto& [name, description] : kUserFrames)
            if (!done && key == name) {
                AddUserText(frames, description, Joined(values));
                done = true;
            }
        if (!done) AddUserText(frames, key, Joined(values));
    }
    if (const std::string& id = t.Extra("MUSICBRAINZ_TRACKID"); !id.empty())
        frames.push_back(std::make_unique<Revision3<TagLib::ID3v2::UniqueFileIdentifierFrame>>(
            TagLib::String("http://musicbrainz.org"),
            TagLib::ByteVector(id.data(), static_cast<unsigned>(id.size()))));
    if (const std::string& lyrics = t.Extra("LYRICS"); !lyrics.empty()) {
        auto uslt = std::make_unique<Revision3<TagLib::ID3v2::UnsynchronizedLyricsFrame>>(
            TagLib::String::Latin1);
        uslt->setLanguage(TagLib::ByteVector("XXX", 3));
        uslt->setText(ToTagString(lyrics));
        frames.push_back(std::move(uslt));
    }
    for (const TagRecord::Picture& p : t.pictures) {
        if (p.data.empty()) continue;
        auto apic = std::make_unique<Revision3<TagLib::ID3v2::AttachedPictureFrame>>();
        apic->setTextEncoding(TagLib::String::Latin1);
        apic->setMimeType(ToTagString(p.mime));
        apic->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(
            p.type >= 0 && p.type <= 20 ? p.type : 0));
        apic->setDescription(ToTagString(p.description));
        apic->setPicture(TagLib::ByteVector(p.data.data(), static_cast<unsigned>(p.data.size())));
        frames.push_back(std::move(apic));
    }
}

std::vector<uint8_t> ToBytes(const TagLib::ByteVector& v) {
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(v.data()),
                                reinterpret_cast<const uint8_t*>(v.data()) + v.size());
}

std::vector<uint8_t> BuildV1(const TagRecord& t) {
    TagLib::ID3v1::Tag tag;
    tag.setTitle(ToLatin1Field(t.title));
    tag.setArtist(ToLatin1Field(t.artist));
    tag.setAlbum(ToLatin1Field(t.album));
    tag.setComment(ToLatin1Field(t.comment));
    // The version 1 year field holds four digits; a free-text year keeps its leading number.
    const int yearNumber = LeadingNumber(t.year);
    tag.setYear(yearNumber <= 9999 ? static_cast<unsigned>(yearNumber) : 0);
    tag.setGenreNumber(static_cast<unsigned>(Id3v1GenreIndex(t.genre)));
    // One byte: a track it cannot hold is better left out than written as another number.
    tag.setTrack(t.track >= 1 && t.track <= 255 ? static_cast<unsigned>(t.track) : 0);
    std::vector<uint8_t> block = ToBytes(tag.render());
    if (block.size() != kId3v1Size) return {};
    return block;
}

// The block is put together here rather than by ID3v2::Tag::render, which, for revision 2.3,
// rewrites the genre text ("8" becomes "(8)") and moves TCON behind the other frames.
std::vector<uint8_t> BuildV2(const TagRecord& t, int trackTotal) {
    FrameList frames;
    AddText(frames, "TIT2", t.title);
    AddText(frames, "TPE1", t.artist);
    AddText(frames, "TALB", t.album);
    AddText(frames, "TYER", t.year);
    AddText(frames, "TCON", t.genre);
    if (!t.composer.empty()) AddText(frames, "TCOM", t.composer);
    if (!t.copyright.empty()) AddText(frames, "TCOP", t.copyright);
    auto comm = std::make_unique<Revision3<TagLib::ID3v2::CommentsFrame>>(TagLib::String::Latin1);
    comm->setLanguage(TagLib::ByteVector("XXX", 3));
    comm->setDescription(TagLib::String());
    comm->setText(ToTagString(t.comment));
    frames.push_back(std::move(comm));
    if (trackTotal <= 0) trackTotal = LeadingNumber(t.Extra("TRACKTOTAL"));
    if (t.track > 0) {
        char text[32];
        if (trackTotal > 0)
            std::snprintf(text, sizeof text, "%d/%d", t.track, trackTotal);
        else
            std::snprintf(text, sizeof text, "%d", t.track);
        AddText(frames, "TRCK", text);
    }
    AddFurther(frames, t);

    TagLib::ByteVector body;
    for (const auto& frame : frames) body.append(frame->render());
    constexpr unsigned kPadding = 1024;  // room for a tag editor to grow the block in place
    body.resize(body.size() + kPadding, '\0');
    const unsigned size = body.size();
    if (size >= (1u << 28)) return {};
    TagLib::ByteVector block("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0}) block.append(static_cast<char>((size >> shift) & 0x7F));
    block.append(body);
    return ToBytes(block);
}

}  // namespace

int Id3v1GenreIndex(std::string_view name) {
    for (size_t i = 0; i < kGenres.size(); ++i)
        if (EqualIgnoringCase(kGenres[i], name)) return static_cast<int>(i);
    for (const auto& [spelling, index] : kGenreSpellings)
        if (EqualIgnoringCase(spelling, name)) return index;
    return kOtherGenre;
}

std::string_view Id3v1GenreName(int index) {
    if (index < 0 || index >= static_cast<int>(kGenres.size())) return {};
    return kGenres[static_cast<size_t>(index)];
}

int Id3v1GenreCount() {
    return static_cast<int>(kGenres.size());
}

std::vector<uint8_t> BuildId3Tag(int version, const TagRecord& tags, int trackTotal) {
    if (version == 1) return BuildV1(tags);
    if (version == 2) return BuildV2(tags, trackTotal);
    return {};
}

}  // namespace brevimo
