// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/WmaWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/wmrt/AsfHeader.h"
#include "platform/wmrt/WmaRuntime.h"

namespace brevimo {

namespace {

// Extra fields stored as text attributes, under the names TagLib's property map and the common
// taggers give them; a field missing here has no standard attribute and is left out.
constexpr std::pair<const char*, const char*> kTextAttributes[] = {
    {"BPM", "WM/BeatsPerMinute"},
    {"ISRC", "WM/ISRC"},
    {"LYRICS", "WM/Lyrics"},
    {"ALBUMARTISTSORT", "WM/AlbumArtistSortOrder"},
    {"ARTISTSORT", "WM/ArtistSortOrder"},
    {"ALBUMSORT", "WM/AlbumSortOrder"},
    {"TITLESORT", "WM/TitleSortOrder"},
    {"COMPOSERSORT", "WM/ComposerSortOrder"},
    {"GROUPING", "WM/ContentGroupDescription"},
    {"LABEL", "WM/Publisher"},
    {"CATALOGNUMBER", "WM/CatalogNo"},
    {"BARCODE", "WM/Barcode"},
    {"MEDIA", "WM/Media"},
    {"CONDUCTOR", "WM/Conductor"},
    {"LYRICIST", "WM/Writer"},
    {"MOOD", "WM/Mood"},
    {"TRACKTOTAL", "TotalTracks"},
    {"DISCTOTAL", "TotalDiscs"},
    {"MUSICBRAINZ_TRACKID", "MusicBrainz/Track Id"},
    {"MUSICBRAINZ_ARTISTID", "MusicBrainz/Artist Id"},
    {"MUSICBRAINZ_ALBUMID", "MusicBrainz/Album Id"},
    {"MUSICBRAINZ_ALBUMARTISTID", "MusicBrainz/Album Artist Id"},
    {"MUSICBRAINZ_RELEASEGROUPID", "MusicBrainz/Release Group Id"},
    {"MUSICBRAINZ_RELEASETRACKID", "MusicBrainz/Release Track Id"},
    {"MUSICBRAINZ_WORKID", "MusicBrainz/Work Id"},
    {"RELEASECOUNTRY", "MusicBrainz/Album Release Country"},
    {"RELEASESTATUS", "MusicBrainz/Album Status"},
    {"RELEASETYPE", "MusicBrainz/Album Type"},
    {"REPLAYGAIN_TRACK_GAIN", "replaygain_track_gain"},
    {"REPLAYGAIN_TRACK_PEAK", "replaygain_track_peak"},
    {"REPLAYGAIN_ALBUM_GAIN", "replaygain_album_gain"},
    {"REPLAYGAIN_ALBUM_PEAK", "replaygain_album_peak"},
};

// The pictures' bytes the header takes at most: players read the header whole, and the header
// object has a limit of its own. Pictures beyond it are left out.
constexpr size_t kPictureBudget = 32u << 20;

// A picture's description without control characters: readers end the text at a zero and show
// the others as boxes.
std::string PrintableDescription(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

// The attributes of the record's extra fields and pictures (front cover first).
void AddExtraAttributes(const TagRecord& tags, std::vector<wmrt::Attribute>& attributes) {
    for (const auto& [field, name] : kTextAttributes) {
        auto it = tags.extra.find(field);
        if (it == tags.extra.end()) continue;
        for (const std::string& value : it->second)
            if (!value.empty()) attributes.push_back({name, value});
    }
    if (const std::string& disc = tags.Extra("DISCNUMBER"); !disc.empty()) {
        const std::string& total = tags.Extra("DISCTOTAL");
        const bool slash = disc.find('/') != std::string::npos;
        attributes.push_back({"WM/PartOfSet", slash || total.empty() ? disc : disc + "/" + total});
    }
    if (tags.extra.count("COMPILATION")) {
        const std::string& flag = tags.Extra("COMPILATION");
        attributes.push_back(
            {"WM/IsCompilation", {}, wmrt::Attribute::Type::kBool, !flag.empty() && flag != "0"});
    }
    std::vector<const TagRecord::Picture*> pictures;
    for (const TagRecord::Picture& p : tags.pictures)
        if (!p.data.empty()) pictures.push_back(&p);
    std::stable_partition(pictures.begin(), pictures.end(),
                          [](const TagRecord::Picture* p) { return p->type == 3; });
    size_t bytes = 0;
    for (const TagRecord::Picture* p : pictures) {
        if (p->data.size() > kPictureBudget - bytes) continue;
        bytes += p->data.size();
        // The type is one byte; one outside the 21 known is "other".
        attributes.push_back(
            {"WM/Picture",
             wmrt::AsfPictureValue(p->type >= 0 && p->type <= 20 ? p->type : 0, p->mime,
                                   PrintableDescription(p->description), p->data),
             wmrt::Attribute::Type::kBytes});
    }
}

}  // namespace

CWmaWriter::CWmaWriter() = default;

CWmaWriter::~CWmaWriter() {
    if (m_writer) m_writer->Abort();
}

bool CWmaWriter::SetOutputPath(const std::string& path) {
    m_path = path;
    return true;
}

bool CWmaWriter::SetInputFormat(int sampleRate, int bitsPerSample, int channels) {
    m_sampleRate = sampleRate;
    m_bitsPerSample = bitsPerSample;
    m_channels = channels;
    return true;
}

bool CWmaWriter::SetFormat(const WmaFormat& format) {
    m_format = format;
    return true;
}

void CWmaWriter::SetTags(const TagRecord& tags) {
    m_hasTags = true;
    m_tags = tags;
}

bool CWmaWriter::Start() {
    Close();
    if (m_path.empty() || m_format.bitrate <= 0 || m_sampleRate <= 0 ||
        (m_channels != 1 && m_channels != 2) || (m_bitsPerSample != 8 && m_bitsPerSample != 16))
        return false;
    std::vector<wmrt::Attribute> attributes;
    if (m_hasTags) {
        auto text = [&](const char* name, const std::string& value) {
            attributes.push_back({name, value});
        };
        // The album artist is the artist unless the record names one of its own.
        const std::string& albumArtist = m_tags.Extra("ALBUMARTIST");
        text("Title", m_tags.title);
        text("Author", m_tags.artist);
        text("WM/AlbumArtist", albumArtist.empty() ? m_tags.artist : albumArtist);
        text("Description", m_tags.comment);
        text("WM/AlbumTitle", m_tags.album);
        text("WM/Genre", m_tags.genre);
        attributes.push_back({"WM/TrackNumber",
                              {},
                              wmrt::Attribute::Type::kNumber,
                              static_cast<uint32_t>(m_tags.track)});
        // The full date, unless it contradicts the year given.
        const std::string& date = m_tags.Extra("DATE");
        text("WM/Year", !date.empty() && date.rfind(m_tags.year, 0) == 0 ? date : m_tags.year);
        text("WM/Composer", m_tags.composer);
        text("Copyright", m_tags.copyright);
        AddExtraAttributes(m_tags, attributes);
    }
    wmrt::CodecFormat format{m_format.description, m_format.sampleRate, m_format.channels,
                             m_format.bitrate};
    wmrt::PcmFormat pcm{m_sampleRate, m_bitsPerSample, m_channels};
    auto writer = std::make_unique<wmrt::CWmaFileWriter>();
    if (!writer->BeginWriting(m_path, format, pcm, attributes)) return false;
    m_writer = std::move(writer);
    m_time = 0;
    return true;
}

template <typename Sample>
bool CWmaWriter::WriteFrames(const Sample* left, const Sample* right, int count) {
    if (!m_writer || count < 0 || !left) return false;
    const size_t frames = static_cast<size_t>(count);
    m_sample.resize(frames * static_cast<size_t>(m_channels) * sizeof(Sample));
    if (m_channels == 2) {
        if (!right) return false;
        auto* out = reinterpret_cast<Sample*>(m_sample.data());
        for (size_t i = 0; i < frames; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
    } else if (frames) {
        std::memcpy(m_sample.data(), left, frames * sizeof(Sample));
    }
    const bool ok = m_writer->WriteSample(m_time, m_sample.data(), count);
    // Each chunk's duration is truncated to whole ticks, so the stamps run a little behind.
    m_time += static_cast<int64_t>(static_cast<double>(count) * 10'000'000.0 / m_sampleRate);
    return ok;
}

bool CWmaWriter::Write(const PcmBlock& block) {
    if (BitsPerSample(block.Samples()) != m_bitsPerSample) return false;
    return WithSamples<int16_t, uint8_t>(block, [&](const auto& planes, int, int frames) {
        return WriteFrames(planes[0], planes[1], frames);
    });
}

bool CWmaWriter::Close() {
    if (!m_writer) return true;
    const bool ok = m_writer->EndWriting();
    m_writer.reset();
    return ok;
}

}  // namespace brevimo
