// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The text tags of a channel's file through TagLib (ID3v1/ID3v2, APE, Vorbis comments, RIFF
// INFO, MP4 items, ASF attributes, module titles) as a tag record.
#include <taglib/fileref.h>
#include <taglib/infotag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>
#include <taglib/tstring.h>
#include <taglib/wavfile.h>

#include <mutex>

#include "platform/bass/Decoder.h"

namespace brevimo::bass::detail {

namespace {

// TagLib reports damaged tags on stderr; a converter's output has no room for that.
class SilentListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

void SilenceTagLib() {
    static SilentListener listener;
    static std::once_flag once;
    std::call_once(once, [] { TagLib::setDebugListener(&listener); });
}

std::string Utf8(const TagLib::String& s) {
    return s.to8Bit(true);
}

std::string FirstValue(const TagLib::PropertyMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty()) return {};
    return Utf8(it->second.front());
}

// The year as the file writes it ("1999", "-1", "c. 1850"); a date that starts with a
// four-digit year ("2004-05-01") gives that year, as a year is taken from every other source.
std::string YearText(const std::string& date) {
    size_t digits = 0;
    while (digits < date.size() && date[digits] >= '0' && date[digits] <= '9') ++digits;
    if (digits == 4 && digits < date.size() && date[digits] == '-') return date.substr(0, 4);
    return date;
}

// A RIFF INFO text of the first of `ids` that the chunk holds, trimmed.
std::string InfoText(const TagLib::RIFF::Info::Tag& info, const char* const* ids) {
    for (; *ids; ++ids) {
        std::string text = Utf8(info.fieldText(TagLib::ByteVector(*ids, 4)).stripWhiteSpace());
        if (!text.empty()) return text;
    }
    return {};
}

// WAV keeps its texts in a RIFF INFO list, an ID3v2 chunk, or both; FileRef's tag() is the ID3v2
// one alone. Each field the ID3v2 chunk leaves empty comes from the INFO list.
void AddInfoFields(TagLib::File* file, TagRecord& f) {
    auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file);
    if (!wav || !wav->hasInfoTag() || !wav->InfoTag()) return;
    const TagLib::RIFF::Info::Tag& info = *wav->InfoTag();
    static const struct {
        std::string TagRecord::*member;
        const char* ids[3];  // in order of preference, ended by null
    } kFields[] = {
        {&TagRecord::title, {"INAM"}},    {&TagRecord::artist, {"IART"}},
        {&TagRecord::album, {"IPRD"}},    {&TagRecord::genre, {"IGNR"}},
        {&TagRecord::comment, {"ICMT"}},  {&TagRecord::trackText, {"ITRK", "IPRT"}},
        {&TagRecord::composer, {"IMUS"}}, {&TagRecord::copyright, {"ICOP"}},
    };
    for (const auto& field : kFields)
        if ((f.*field.member).empty()) f.*field.member = InfoText(info, field.ids);
    // ICRD is a date ("2004-05-01").
    if (f.year.empty()) {
        static const char* const kDate[] = {"ICRD", nullptr};
        f.year = YearText(InfoText(info, kDate));
    }
}

}  // namespace

bool ReadTags(const std::string& path, TagRecord& f) {
    f = TagRecord{};
    SilenceTagLib();
    TagLib::FileRef ref(path.c_str(), false);
    if (ref.isNull()) return false;
    if (const TagLib::Tag* tag = ref.tag()) {
        f.title = Utf8(tag->title());
        f.artist = Utf8(tag->artist());
        f.album = Utf8(tag->album());
        f.genre = Utf8(tag->genre());
        f.comment = Utf8(tag->comment());
        const TagLib::PropertyMap props = ref.file()->properties();
        // The date's text: TagLib's year() is unsigned, so "-1" would read as 4294967295.
        f.year = YearText(FirstValue(props, "DATE"));
        if (f.year.empty() && tag->year()) f.year = std::to_string(tag->year());
        // The track as stored ("3/12"), where the format keeps it as text.
        f.trackText = FirstValue(props, "TRACKNUMBER");
        if (f.trackText.empty() && tag->track()) f.trackText = std::to_string(tag->track());
        f.composer = FirstValue(props, "COMPOSER");
        f.copyright = FirstValue(props, "COPYRIGHT");
    }
    AddInfoFields(ref.file(), f);
    for (std::string TagRecord::*text : kTagRecordTexts)
        if (!(f.*text).empty()) return true;
    return false;
}

}  // namespace brevimo::bass::detail
