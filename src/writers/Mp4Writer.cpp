// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/Mp4Writer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "base/Text.h"

namespace brevimo {

using namespace mp4;

namespace {

// Extra fields stored as text atoms, under the atom names TagLib's property map and the common
// taggers give them; a field missing here has no standard atom and is left out.
constexpr std::pair<const char*, const char*> kTextAtoms[] = {
    {"ALBUMARTIST", "aART"},
    {"ALBUMARTISTSORT", "soaa"},
    {"ARTISTSORT", "soar"},
    {"ALBUMSORT", "soal"},
    {"TITLESORT", "sonm"},
    {"COMPOSERSORT", "soco"},
    {"LYRICS", "\251lyr"},
    {"GROUPING", "\251grp"},
    {"ISRC", "----:com.apple.iTunes:ISRC"},
    {"LABEL", "----:com.apple.iTunes:LABEL"},
    {"CATALOGNUMBER", "----:com.apple.iTunes:CATALOGNUMBER"},
    {"BARCODE", "----:com.apple.iTunes:BARCODE"},
    {"MEDIA", "----:com.apple.iTunes:MEDIA"},
    {"ORIGINALDATE", "----:com.apple.iTunes:ORIGINALDATE"},
    {"ARTISTS", "----:com.apple.iTunes:ARTISTS"},
    {"CONDUCTOR", "----:com.apple.iTunes:CONDUCTOR"},
    {"LYRICIST", "----:com.apple.iTunes:LYRICIST"},
    {"MOOD", "----:com.apple.iTunes:MOOD"},
    {"MUSICBRAINZ_TRACKID", "----:com.apple.iTunes:MusicBrainz Track Id"},
    {"MUSICBRAINZ_ARTISTID", "----:com.apple.iTunes:MusicBrainz Artist Id"},
    {"MUSICBRAINZ_ALBUMID", "----:com.apple.iTunes:MusicBrainz Album Id"},
    {"MUSICBRAINZ_ALBUMARTISTID", "----:com.apple.iTunes:MusicBrainz Album Artist Id"},
    {"MUSICBRAINZ_RELEASEGROUPID", "----:com.apple.iTunes:MusicBrainz Release Group Id"},
    {"MUSICBRAINZ_RELEASETRACKID", "----:com.apple.iTunes:MusicBrainz Release Track Id"},
    {"MUSICBRAINZ_WORKID", "----:com.apple.iTunes:MusicBrainz Work Id"},
    {"RELEASECOUNTRY", "----:com.apple.iTunes:MusicBrainz Album Release Country"},
    {"RELEASESTATUS", "----:com.apple.iTunes:MusicBrainz Album Status"},
    {"RELEASETYPE", "----:com.apple.iTunes:MusicBrainz Album Type"},
    {"REPLAYGAIN_TRACK_GAIN", "----:com.apple.iTunes:replaygain_track_gain"},
    {"REPLAYGAIN_TRACK_PEAK", "----:com.apple.iTunes:replaygain_track_peak"},
    {"REPLAYGAIN_ALBUM_GAIN", "----:com.apple.iTunes:replaygain_album_gain"},
    {"REPLAYGAIN_ALBUM_PEAK", "----:com.apple.iTunes:replaygain_album_peak"},
};

// The leading number of a text ("3", "3/12", " 120.4" rounded), 0 when there is none; at most
// the 16 bits the number atoms hold.
int LeadingNumber(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start || !std::isfinite(v) || v < 0) return 0;
    return static_cast<int>(std::min(std::lround(v), 65535l));
}

// The number after the '/' of "n/total", 0 when there is none.
int TotalAfterSlash(const std::string& text) {
    const auto slash = text.find('/');
    return slash == std::string::npos ? 0 : LeadingNumber(text.substr(slash + 1));
}

// The image's kind from its first bytes, else from its MIME type; nothing when it is neither
// JPEG, PNG, GIF nor BMP (covr names no other kind).
std::optional<Mp4Cover::Format> CoverFormat(const TagRecord::Picture& p) {
    const std::string& d = p.data;
    if (d.rfind("\xFF\xD8\xFF", 0) == 0) return Mp4Cover::Format::kJpeg;
    if (d.rfind("\x89PNG", 0) == 0) return Mp4Cover::Format::kPng;
    if (d.rfind("GIF8", 0) == 0) return Mp4Cover::Format::kGif;
    if (d.rfind("BM", 0) == 0) return Mp4Cover::Format::kBmp;
    if (p.mime == "image/jpeg" || p.mime == "image/jpg") return Mp4Cover::Format::kJpeg;
    if (p.mime == "image/png") return Mp4Cover::Format::kPng;
    return std::nullopt;
}

}  // namespace

bool CMp4Writer::Open(const std::string& path, int sampleRate, int channels, int bitsPerSample) {
    Close();
    if (bitsPerSample != 8 && bitsPerSample != 16) return false;
    m_file = MP4CreateExx(path.c_str());
    if (!m_file) return false;
    m_path = path;
    if (!m_input.Open(sampleRate, channels, faac::RAW_STREAM)) {
        MP4CloseExx(m_file);
        m_file = nullptr;
        ::unlink(path.c_str());
        return false;
    }
    m_sampleRate = sampleRate;
    m_frameSize = m_delaySamples =
        static_cast<uint32_t>(m_input.InputSamples() / static_cast<unsigned long>(channels));
    m_failed = false;
    return true;
}

bool CMp4Writer::Start() {
    if (!m_file || !m_input.Start()) return false;
    const uint8_t* asc = nullptr;
    uint32_t ascSize = 0;
    if (!MP4SetTimeScaleExx(m_file, static_cast<uint32_t>(m_sampleRate))) return false;
    m_track = MP4AddAudioTrackExx(m_file, static_cast<uint32_t>(m_sampleRate), MP4_INVALID_DURATION,
                                  MP4_MPEG4_AUDIO_TYPE);
    if (m_track == MP4_INVALID_TRACK_ID || !MP4SetAudioProfileLevelExx(m_file, 15) ||
        !m_input.DecoderSpecificInfo(&asc, &ascSize) ||
        !MP4SetTrackESConfigurationExx(m_file, m_track, asc, ascSize) ||
        !MP4SetTrackEditStartExx(m_file, m_track, m_delaySamples))
        return false;
    m_totalSamples = m_encodedSamples = 0;
    m_started = true;
    return true;
}

void CMp4Writer::SetTags(const TagRecord& tags) {
    if (!m_file || !m_started) return;
    std::string utf8;
    auto put = [&](const std::string& text, bool (*setter)(MP4FileHandle, const char*)) {
        if (ToUtf8(text, utf8) == 0) setter(m_file, utf8.c_str());
    };
    put(tags.title, MP4SetMetadataNameExx);
    put(tags.artist, MP4SetMetadataArtistExx);
    put(tags.album, MP4SetMetadataAlbumExx);
    // The item holds a 16-bit number.
    if (tags.track > 0) MP4SetMetadataTrackExx(m_file, static_cast<uint16_t>(tags.track), 0);
    put(tags.year, MP4SetMetadataYearExx);
    put(tags.genre, MP4SetMetadataGenreExx);
    put(tags.comment, MP4SetMetadataCommentExx);
    put(tags.composer, MP4SetMetadataWriterExx);
    AddExtraItems(tags);
}

void CMp4Writer::AddExtraItems(const TagRecord& tags) {
    m_items.clear();
    m_covers.clear();
    std::string utf8;
    for (const auto& [field, atom] : kTextAtoms) {
        auto it = tags.extra.find(field);
        if (it == tags.extra.end()) continue;
        Mp4Item item{atom, Mp4Item::Kind::kText, {}};
        for (const std::string& value : it->second)
            if (ToUtf8(value, utf8) == 0) item.texts.push_back(utf8);
        if (!item.texts.empty()) m_items.push_back(std::move(item));
    }
    // The full date, unless it contradicts the year given.
    const std::string& date = tags.Extra("DATE");
    if (ToUtf8(date, utf8) == 0 && date.rfind(tags.year, 0) == 0)
        m_items.push_back({"\251day", Mp4Item::Kind::kText, {utf8}});
    const int trackTotal = LeadingNumber(tags.Extra("TRACKTOTAL"));
    if (trackTotal > 0)
        m_items.push_back({"trkn",
                           Mp4Item::Kind::kPair,
                           {},
                           tags.track > 0 ? static_cast<uint16_t>(tags.track) : 0,
                           trackTotal});
    const std::string& disc = tags.Extra("DISCNUMBER");
    const int discTotal = tags.extra.count("DISCTOTAL") ? LeadingNumber(tags.Extra("DISCTOTAL"))
                                                        : TotalAfterSlash(disc);
    if (LeadingNumber(disc) > 0 || discTotal > 0)
        m_items.push_back({"disk", Mp4Item::Kind::kPair, {}, LeadingNumber(disc), discTotal});
    if (const int bpm = LeadingNumber(tags.Extra("BPM")); bpm > 0)
        m_items.push_back({"tmpo", Mp4Item::Kind::kNumber, {}, bpm});
    if (tags.extra.count("COMPILATION"))
        m_items.push_back(
            {"cpil", Mp4Item::Kind::kFlag, {}, LeadingNumber(tags.Extra("COMPILATION"))});

    // covr has no picture type: the front cover goes first, as players show the first one.
    std::vector<const TagRecord::Picture*> pictures;
    for (const TagRecord::Picture& p : tags.pictures)
        if (!p.data.empty()) pictures.push_back(&p);
    std::stable_partition(pictures.begin(), pictures.end(),
                          [](const TagRecord::Picture* p) { return p->type == 3; });
    for (const TagRecord::Picture* p : pictures)
        if (const auto format = CoverFormat(*p)) m_covers.push_back({*format, p->data});
}

int CMp4Writer::EncodeBuffered() {
    m_totalSamples += m_input.BufferedSamples() / static_cast<unsigned long>(m_input.Channels());
    const int n = m_input.Encode();
    if (n < 0) {
        m_failed = true;
    } else if (n > 0) {
        const uint64_t samplesLeft = m_totalSamples + m_delaySamples - m_encodedSamples;
        const uint64_t duration = samplesLeft > m_frameSize ? m_frameSize : samplesLeft;
        if (!MP4WriteSampleExx(m_file, m_track, m_input.Output(), static_cast<uint32_t>(n),
                               duration, 0, true))
            m_failed = true;
        m_encodedSamples += duration;
    }
    return m_failed ? -1 : n;
}

bool CMp4Writer::Write(const PcmBlock& block) {
    if (!m_file || !m_started || m_failed) return false;
    return m_input.Fill(block, [this] { return EncodeBuffered() >= 0; });
}

bool CMp4Writer::Close() {
    if (!m_file) {
        m_input.Close();
        return true;
    }
    if (m_started && !m_failed) {
        // The rest of the samples, then drain steps until the encoder has nothing more; the
        // first call may give nothing yet because of the encoder's delay.
        if (m_input.BufferedSamples() > 0) EncodeBuffered();
        while (EncodeBuffered() > 0) {
        }
        // No input at all leaves only the priming, which the edit skips: nothing to play.
        if (m_totalSamples == 0) m_failed = true;
    }
    if (!MP4CloseExx(m_file)) m_failed = true;
    // Only a complete file gets the further items; a file without any stays as the muxer made it.
    if (!m_failed && (!m_items.empty() || !m_covers.empty()) &&
        !MP4AddItemsExx(m_path.c_str(), m_items, m_covers))
        m_failed = true;
    m_items.clear();
    m_covers.clear();
    m_file = nullptr;
    m_track = MP4_INVALID_TRACK_ID;
    m_input.Close();
    m_started = false;
    const bool ok = !m_failed;
    m_failed = false;
    return ok;
}

}  // namespace brevimo
