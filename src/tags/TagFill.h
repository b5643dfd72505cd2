// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The rules that fill the tag record of one file: custom values of a format's tag options, the
// input's own tags, or none.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/TagRecord.h"
#include "platform/tagfile/TagFile.h"
#include "settings/Settings.h"
#include "sources/AudioSource.h"
#include "sources/Mp4Tags.h"

namespace brevimo {

// Where a format's tags come from (MP3ID3TagType, OGGID3TagType ...); any other value: none.
enum TagSourceType : int {
    kTagsCustom = 0,
    kTagsFromSource = 1,
    kTagsNone = 2,
};

// The input file's name without folder and extension, for TitleAsFileName. A leading dot does
// not start an extension, so ".hidden" stays whole.
std::string TitleFromPath(std::string_view path);

// Value of the leading decimal digits of a track text ("3/12" gives 3); 0 when there are none.
// Saturates instead of overflowing.
int LeadingNumber(std::string_view text);

// Reads an MP4 file's metadata into the record; true when a text tag was found.
using Mp4TagReader = std::function<bool(const std::string& path, TagRecord& record)>;

// Reads the fields beyond the nine and the pictures (ExtendedTagParts) into the record.
using ExtendedTagReader =
    std::function<bool(const std::string& path, int parts, TagRecord& record)>;

// What the tag step knows of the file being converted.
struct TagInput {
    std::string sourcePath;
    int typeCode = 0;       // input type code
    int batchPosition = 1;  // 1-based place of the file in the run
    CAudioSource* source = nullptr;
    Mp4TagReader readMp4Tags = ReadMp4Tags;  // asked first for MP4-family input
    ExtendedTagReader readExtended = ReadExtendedTags;
    // The output's samples are scaled by its amplification: gain values measured on the input
    // would be wrong for it.
    bool amplified = false;
    const GeneralOptions* general = nullptr;  // the picture rules; none applied when null
};

// Fills the record by the tag source type; true when the file gets tags, false when it gets
// none at all (type 2, or tags from a source that has none). The texts are UTF-8: one that the
// options or the source held in another form is read as Latin-1 (Utf8OrLatin1). Copying the
// raw ID3 blocks of MP3 input is the MP3 routine's own business and is not done here.
// From the source, the record also gets the source's further fields (extra) and pictures,
// whatever read the nine; a file with only those gets tags with the nine empty. REPLAYGAIN_*
// values are dropped when the input is amplified. Custom values take the source's pictures
// and no further field.
bool FillTagRecord(int tagSourceType, const TagOptions& options, const TagInput& input,
                   TagRecord& record);

}  // namespace brevimo
