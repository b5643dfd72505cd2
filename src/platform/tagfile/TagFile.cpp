// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tagfile/TagFile.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

namespace brevimo {

namespace {

// Drops every message TagLib reports, so damaged tags leave no trace on stderr.
class SilentListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

// TagLib reports damaged tags on stderr; a converter's output has no room for that.
void SilenceTagLib() {
    // Both statics live for the whole process, since TagLib keeps only the pointer; call_once
    // installs it a single time even when several threads read tags at once.
    static SilentListener listener;
    static std::once_flag once;
    std::call_once(once, [] { TagLib::setDebugListener(&listener); });
}

// to8Bit(true) gives UTF-8, the encoding every text in TagRecord uses.
std::string Utf8(const TagLib::String& s) {
    return s.to8Bit(true);
}

// The fields a player shows beyond the nine, under their property-map names. The nine
// themselves are read by the sources; encoder names and settings describe the input's encoding,
// not the output's, and are left behind.
constexpr std::string_view kKeptKeys[] = {
    "ACOUSTID_ID",
    "ALBUMARTIST",
    "ALBUMARTISTSORT",
    "ALBUMSORT",
    "ARRANGER",
    "ARTISTSORT",
    "ASIN",
    "BARCODE",
    "BPM",
    "CATALOGNUMBER",
    "COMPILATION",
    "COMPOSERSORT",
    "CONDUCTOR",
    "DATE",
    "DISCNUMBER",
    "DISCSUBTITLE",
    "DISCTOTAL",
    "DJMIXER",
    "ENGINEER",
    "GROUPING",
    "ISRC",
    "LABEL",
    "LANGUAGE",
    "LYRICIST",
    "LYRICS",
    "MEDIA",
    "MIXER",
    "MOOD",
    "MOVEMENTCOUNT",
    "MOVEMENTNAME",
    "MOVEMENTNUMBER",
    "ORIGINALALBUM",
    "ORIGINALARTIST",
    "ORIGINALDATE",
    "ORIGINALLYRICIST",
    "PERFORMER",
    "PRODUCER",
    "RELEASECOUNTRY",
    "RELEASESTATUS",
    "RELEASETYPE",
    "REMIXER",
    "SCRIPT",
    "SUBTITLE",
    "TITLESORT",
    "TRACKTOTAL",
    "WORK",
};
// A name is kept when it starts with one of these and has more after it; a bare "REPLAYGAIN_" is
// not.
constexpr std::string_view kKeptPrefixes[] = {"MUSICBRAINZ_", "REPLAYGAIN_"};

// Other spellings of a kept key.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"TOTALTRACKS", "TRACKTOTAL"},
    {"TOTALDISCS", "DISCTOTAL"},
    {"ALBUM ARTIST", "ALBUMARTIST"},
};

// Expects an upper-case name. Aliases are mapped first, so "TOTALTRACKS" returns "TRACKTOTAL",
// while "ENCODER" returns empty, which every caller takes as drop.
std::string KeptKey(std::string key) {
    for (const auto& [alias, name] : kAliases)
        if (key == alias) key = name;
    for (std::string_view kept : kKeptKeys)
        if (key == kept) return key;
    for (std::string_view prefix : kKeptPrefixes)
        if (key.starts_with(prefix) && key.size() > prefix.size()) return key;
    return {};
}

// "3/12" as its number and its total; no slash: all of it is the number.
std::pair<std::string, std::string> SplitTotal(const std::string& text) {
    // Only the first slash splits: "3/12" gives {"3","12"}, "3" gives {"3",""} and "/12" gives
    // {"","12"}.
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return {text, {}};
    return {text.substr(0, slash), text.substr(slash + 1)};
}

void AddValue(TagRecord& r, const std::string& key, const std::string& value) {
    // Empty values are never stored, so "3" adds no TRACKTOTAL and a key with only empty values
    // never appears in extra.
    if (!value.empty()) r.extra[key].push_back(value);
}

void ReadFields(const TagLib::PropertyMap& props, TagRecord& r) {
    for (const auto& [name, values] : props) {
        // Upper-cased so that lower-case Vorbis names such as "discnumber" match the kept keys.
        const std::string raw = Utf8(name.upper());
        if (raw == "TRACKNUMBER") {
            // The track itself is one of the nine; its total is not.
            if (!values.isEmpty())
                AddValue(r, "TRACKTOTAL", SplitTotal(Utf8(values.front())).second);
            continue;
        }
        const std::string key = KeptKey(raw);
        if (key.empty()) continue;
        for (const TagLib::String& value : values) {
            std::string text = Utf8(value);
            // "2/3" is stored as DISCNUMBER 2 and DISCTOTAL 3; a plain "2" adds only DISCNUMBER.
            if (key == "DISCNUMBER") {
                auto [number, total] = SplitTotal(text);
                AddValue(r, "DISCNUMBER", number);
                AddValue(r, "DISCTOTAL", total);
                continue;
            }
            AddValue(r, key, text);
        }
    }
    // A total given both ways ("3/12" and TRACKTOTAL=12) is one total.
    for (const char* key : {"TRACKTOTAL", "DISCTOTAL", "DISCNUMBER"}) {
        auto it = r.extra.find(key);
        if (it != r.extra.end() && it->second.size() > 1) it->second.resize(1);
    }
}

// Names TagLib's property map of MP4 and ASF leaves out (ReplayGain, most of all): iTunes
// freeform items and ASF attributes under a kept key's own name.
void ReadUnmappedFields(TagLib::File* file, TagRecord& r) {
    // A key already read from the property map is never overwritten, so those values win over the
    // freeform items and attributes.
    const auto add = [&](std::string key, const std::string& value) {
        key = KeptKey(key);
        if (!key.empty() && !r.extra.contains(key)) AddValue(r, key, value);
    };
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file); mp4 && mp4->tag()) {
        // The prefix is stripped and the rest upper-cased:
        // "----:com.apple.iTunes:replaygain_track_gain" becomes "REPLAYGAIN_TRACK_GAIN"; only the
        // item's first value is taken.
        static const std::string kFreeform = "----:com.apple.iTunes:";
        for (const auto& [name, item] : mp4->tag()->itemMap()) {
            const std::string key = Utf8(name);
            if (!key.starts_with(kFreeform)) continue;
            const TagLib::StringList values = item.toStringList();
            if (!values.isEmpty())
                add(Utf8(
                        TagLib::String(key.substr(kFreeform.size()), TagLib::String::UTF8).upper()),
                    Utf8(values.front()));
        }
    } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file); asf && asf->tag()) {
        // Only attributes whose first value is Unicode text are taken, and only that first value.
        for (const auto& [name, attributes] : asf->tag()->attributeListMap())
            if (!attributes.isEmpty() &&
                attributes.front().type() == TagLib::ASF::Attribute::UnicodeType)
                add(Utf8(name.upper()), Utf8(attributes.front().toString()));
    }
}

// Identifies the image by its leading bytes and returns empty for anything unknown; starts checks
// the length first, so short data is never read past its end.
std::string SniffMime(const TagLib::ByteVector& data) {
    const auto starts = [&](const char* magic, size_t n) {
        return data.size() >= n && std::memcmp(data.data(), magic, n) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3)) return "image/jpeg";
    if (starts("\x89PNG", 4)) return "image/png";
    if (starts("GIF8", 4)) return "image/gif";
    if (starts("BM", 2)) return "image/bmp";
    // WebP is a RIFF file: "WEBP" comes after a four-byte tag and a four-byte size, at offset 8.
    if (data.size() >= 12 && std::memcmp(data.data() + 8, "WEBP", 4) == 0) return "image/webp";
    // The little- and big-endian TIFF headers; the "\0" inside the literals is one of the four
    // bytes compared.
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return "image/tiff";
    return {};
}

void AddPicture(TagRecord& r, int type, const TagLib::String& mime,
                const TagLib::String& description, const TagLib::ByteVector& data) {
    // Bytes of no image format are a damaged block (one that claimed more than it held, say)
    // or a link ("-->"), nothing a player could show.
    const std::string sniffed = SniffMime(data);
    // Oversized images are dropped along with unrecognised bytes, so a record never holds more
    // than kMaxEmbeddedPicture bytes per picture.
    if (sniffed.empty() || data.size() > kMaxEmbeddedPicture) return;
    TagRecord::Picture p;
    // A type outside 0 to 20 becomes 0.
    p.type = type >= 0 && type <= 20 ? type : 0;
    p.mime = Utf8(mime.stripWhiteSpace());
    // The declared type wins whenever there is one, even if it disagrees with the bytes; only an
    // empty one or "-->" is replaced by the sniffed type.
    if (p.mime.empty() || p.mime == "-->") p.mime = sniffed;
    p.description = Utf8(description);
    p.data.assign(data.data(), data.size());
    r.pictures.push_back(std::move(p));
}

void ReadFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list, TagRecord& r) {
    // Null entries in the list are skipped.
    for (const TagLib::FLAC::Picture* p : list)
        if (p) AddPicture(r, p->type(), p->mimeType(), p->description(), p->data());
}

void ReadId3Pictures(const TagLib::ID3v2::Tag* tag, TagRecord& r) {
    if (!tag) return;
    for (const TagLib::ID3v2::Frame* frame : tag->frameList("APIC"))
        if (auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
            AddPicture(r, apic->type(), apic->mimeType(), apic->description(), apic->picture());
}

// APE binary items hold "file name\0image bytes"; the key names the picture's role.
void ReadApePictures(const TagLib::APE::Tag* tag, TagRecord& r) {
    if (!tag) return;
    // Each role key is looked up in this order, which becomes the order of the pictures in the
    // record.
    static const std::pair<const char*, int> kRoles[] = {
        {"COVER ART (FRONT)", 3},  {"COVER ART (BACK)", 4},    {"COVER ART (OTHER)", 0},
        {"COVER ART (ICON)", 1},   {"COVER ART (LEAFLET)", 5}, {"COVER ART (MEDIA)", 6},
        {"COVER ART (ARTIST)", 8},
    };
    for (const auto& [key, type] : kRoles) {
        const auto it = tag->itemListMap().find(key);
        if (it == tag->itemListMap().end() || it->second.type() != TagLib::APE::Item::Binary)
            continue;
        const TagLib::ByteVector bytes = it->second.binaryData();
        const int nul = bytes.find('\0');
        // Without a NUL there is no end to the file name, so the item is skipped.
        if (nul < 0) continue;
        // The file name is only a hint of the type; the bytes tell it surely.
        AddPicture(r, type, TagLib::String(), TagLib::String(),
                   bytes.mid(static_cast<unsigned>(nul) + 1));
    }
}

void ReadMp4Pictures(const TagLib::MP4::Tag* tag, TagRecord& r) {
    if (!tag || !tag->contains("covr")) return;
    for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList()) {
        // Any other format leaves the type empty, so AddPicture takes the sniffed one.
        const char* mime = art.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                           : art.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg"
                           : art.format() == TagLib::MP4::CoverArt::GIF  ? "image/gif"
                           : art.format() == TagLib::MP4::CoverArt::BMP  ? "image/bmp"
                                                                         : "";
        // The format carries no role: a cover is the front cover.
        AddPicture(r, 3, mime, TagLib::String(), art.data());
    }
}

void ReadAsfPictures(const TagLib::ASF::Tag* tag, TagRecord& r) {
    if (!tag || !tag->contains("WM/Picture")) return;
    for (const TagLib::ASF::Attribute& attribute : tag->attribute("WM/Picture")) {
        const TagLib::ASF::Picture p = attribute.toPicture();
        // Pictures whose attribute does not parse as valid are skipped.
        if (p.isValid()) AddPicture(r, p.type(), p.mimeType(), p.description(), p.picture());
    }
}

template <class F>
F* As(TagLib::File* file) {
    // Null when the file is of another format, which moves ReadPictures on to the next branch.
    return dynamic_cast<F*>(file);
}

// The ID3v2 tag of a format that holds one beside its own (WAV, AIFF, TrueAudio), if any.
template <class F>
void ReadChunkId3Pictures(F* f, TagRecord& r) {
    if (f->hasID3v2Tag()) ReadId3Pictures(f->ID3v2Tag(), r);
}

template <class F>
void ReadApeFilePictures(F* f, TagRecord& r) {
    if (f->hasAPETag()) ReadApePictures(f->APETag(), r);
}

void ReadPictures(TagLib::File* file, TagRecord& r) {
    namespace T = TagLib;
    if (auto* flac = As<T::FLAC::File>(file)) {
        // The FLAC picture blocks come first; the Xiph comment is read only when they hold none,
        // so no cover is taken twice.
        ReadFlacPictures(flac->pictureList(), r);
        if (r.pictures.empty() && flac->hasXiphComment())
            ReadFlacPictures(flac->xiphComment()->pictureList(), r);
    } else if (auto* mpeg = As<T::MPEG::File>(file)) {
        ReadChunkId3Pictures(mpeg, r);
        // The APE tag is a fallback only: any ID3v2 picture means it is not read.
        if (r.pictures.empty()) ReadApeFilePictures(mpeg, r);
    } else if (auto* mp4 = As<T::MP4::File>(file)) {
        ReadMp4Pictures(mp4->tag(), r);
    } else if (auto* asf = As<T::ASF::File>(file)) {
        ReadAsfPictures(asf->tag(), r);
    } else if (auto* wav = As<T::RIFF::WAV::File>(file)) {
        ReadChunkId3Pictures(wav, r);
    } else if (auto* aiff = As<T::RIFF::AIFF::File>(file)) {
        // AIFF's tag() is its ID3v2 tag, so it is passed on directly.
        if (aiff->hasID3v2Tag()) ReadId3Pictures(aiff->tag(), r);
    } else if (auto* tta = As<T::TrueAudio::File>(file)) {
        ReadChunkId3Pictures(tta, r);
    } else if (auto* ape = As<T::APE::File>(file)) {
        ReadApeFilePictures(ape, r);
    } else if (auto* wavpack = As<T::WavPack::File>(file)) {
        ReadApeFilePictures(wavpack, r);
    } else if (auto* mpc = As<T::MPC::File>(file)) {
        ReadApeFilePictures(mpc, r);
    } else if (auto* comments = dynamic_cast<T::Ogg::XiphComment*>(file->tag())) {
        // Ogg Vorbis, Opus, Speex and FLAC.
        ReadFlacPictures(comments->pictureList(), r);
    }
}

}  // namespace

// `parts` is a bitmask: each requested part is cleared before it is read, so nothing stale
// remains, and a part not requested is left untouched. The result is false when the file cannot be
// opened or nothing requested was found.
bool ReadExtendedTags(const std::string& path, int parts, TagRecord& record) {
    SilenceTagLib();
    // false: audio properties are not read, since only tags are needed.
    TagLib::FileRef ref(path.c_str(), false);
    if (ref.isNull()) return false;
    bool found = false;
    if (parts & kExtraFields) {
        record.extra.clear();
        ReadFields(ref.file()->properties(), record);
        ReadUnmappedFields(ref.file(), record);
        // Found only when a kept field with a non-empty value was read.
        found = !record.extra.empty();
    }
    if (parts & kPictures) {
        record.pictures.clear();
        ReadPictures(ref.file(), record);
        found = found || !record.pictures.empty();
    }
    return found;
}

// Reads every picture with all its bytes into a record that is thrown away; true when at least one
// passes AddPicture's checks.
bool HasEmbeddedPicture(const std::string& path) {
    TagRecord r;
    return ReadExtendedTags(path, kPictures, r);
}

}  // namespace brevimo
