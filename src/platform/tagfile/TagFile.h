// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tags of an input beyond the nine text fields, read through TagLib from every format it
// opens: the further fields under property-map names, and the embedded pictures.
#pragma once

#include <string>

#include "base/TagRecord.h"

namespace brevimo {

// A picture larger than this is not read into the record: no cover is that big, and a block
// claiming more is damaged or hostile.
inline constexpr size_t kMaxEmbeddedPicture = 64u << 20;

// What to read.
enum ExtendedTagParts : int {
    kExtraFields = 1,
    kPictures = 2,
};

// Fills record.extra (with kExtraFields) and record.pictures (with kPictures) from the file;
// the nine text fields are not touched. Keys are TagLib's property-map names of the fields a
// music player shows (album artist, disc and track totals, full date, sort names, MusicBrainz
// and ReplayGain values ...); "3/12" track and "1/2" disc texts give TRACKTOTAL, DISCNUMBER
// and DISCTOTAL. Pictures keep their order, type, MIME type and description; one whose bytes
// are of no image format (JPEG, PNG, GIF, BMP, WebP, TIFF) is skipped. False when the file
// has none of what was asked (or TagLib cannot open it).
bool ReadExtendedTags(const std::string& path, int parts, TagRecord& record);

// Whether the file holds an embedded picture.
bool HasEmbeddedPicture(const std::string& path);

}  // namespace brevimo
