// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/TagFill.h"

#include <climits>

#include "base/Text.h"
#include "sources/InputTypes.h"
#include "tags/PictureRules.h"

namespace brevimo {

// Only '/' splits folders, and only the last dot is cut: "/m/a.b.flac" gives "a.b", while ".flac"
// stays whole because its dot is at index 0.
std::string TitleFromPath(std::string_view path) {
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

// Skips spaces and tabs, then reads digits up to the first non-digit, with no sign: " 7/12" gives
// 7, "x" or "" gives 0, and overlong numbers give INT_MAX.
int LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checking each step keeps value within long long, since value is at most INT_MAX before
        // it is multiplied.
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

namespace {

void FillCustom(const TagOptions& o, const TagInput& input, TagRecord& r) {
    r.title = o.TitleAsFileName ? TitleFromPath(input.sourcePath) : o.Title;
    r.artist = o.Artist;
    r.album = o.Album;
    r.year = o.Year;
    r.genre = o.Genre;
    r.comment = o.Comment;
    r.composer = o.Composer;
    r.copyright = o.Copyright;
    // Type 1 takes the batch position, type 2 the custom number, and any other type 0, so
    // trackText then reads "0".
    r.track = o.TrackNumType == 1   ? input.batchPosition
              : o.TrackNumType == 2 ? o.CustomTrackNum
                                    : 0;
    r.trackText = std::to_string(r.track);
}

bool FillFromSource(const TagInput& input, TagRecord& r) {
    bool found = false;
    if (input.typeCode == kInputMp4 && input.readMp4Tags)
        found = input.readMp4Tags(input.sourcePath, r);
    if (!found && input.source) {
        // The reset stops fields from a failed MP4 read from mixing with the decoder's tags.
        r = TagRecord{};
        found = input.source->GetTags(r);
    }
    if (!found) r = TagRecord{};
    // The nine may come from a decoder's own reader; the rest is read the same way for all.
    TagRecord further;
    // On success, these extra fields and pictures replace the ones read above, even when the
    // results are empty.
    if (input.readExtended &&
        input.readExtended(input.sourcePath, kExtraFields | kPictures, further)) {
        r.extra = std::move(further.extra);
        r.pictures = std::move(further.pictures);
        if (input.amplified)
            std::erase_if(r.extra,
                          [](const auto& field) { return field.first.starts_with("REPLAYGAIN_"); });
        // A file whose only tag data is extra fields or pictures still counts as tagged.
        found = found || !r.extra.empty() || !r.pictures.empty();
    }
    if (!found) return false;
    // The number is taken from the text: "3/10" gives track 3.
    r.track = LeadingNumber(r.trackText);
    return true;
}

}  // namespace

bool FillTagRecord(int tagSourceType, const TagOptions& options, const TagInput& input,
                   TagRecord& record) {
    record = TagRecord{};
    bool tagged = false;
    if (tagSourceType == kTagsCustom) {
        FillCustom(options, input, record);
        TagRecord further;
        // Custom text still takes the file's own pictures when readExtended finds them, and custom
        // tags always count as tagged.
        if (input.readExtended && input.readExtended(input.sourcePath, kPictures, further))
            record.pictures = std::move(further.pictures);
        tagged = true;
    } else if (tagSourceType == kTagsFromSource) {
        tagged = FillFromSource(input, record);
    }
    if (!tagged) {
        record = TagRecord{};
        // A file without tags of its own still takes its folder's cover.
        if (tagSourceType != kTagsFromSource || !input.general) return false;
        ApplyPictureRules(record, *input.general, options, tagSourceType, input.sourcePath);
        return !record.pictures.empty();
    }
    // Every writer is handed UTF-8, whatever the options or the source held.
    for (std::string TagRecord::*text : kTagRecordTexts) record.*text = Utf8OrLatin1(record.*text);
    for (auto& [key, values] : record.extra)
        for (std::string& value : values) value = Utf8OrLatin1(value);
    // Without general options, pictures stay as they were read, neither added to nor shrunk.
    if (input.general)
        ApplyPictureRules(record, *input.general, options, tagSourceType, input.sourcePath,
                          input.source);
    return true;
}

}  // namespace brevimo
