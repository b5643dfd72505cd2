// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/Mp4Tags.h"

#include "platform/mp4/Mp4.h"

namespace brevimo {

using namespace mp4;

bool ReadMp4Tags(const std::string& path, TagRecord& tags) {
    MP4FileHandle file = MP4ReadExx(path.c_str());
    if (!file) return false;
    bool found = false;
    // Each getter hands back an allocated string on success; its text is copied into the field
    // before FreeMemExx releases it, and a getter that returns false leaves the field as it was.
    auto get = [&](bool (*getter)(MP4FileHandle, char**), std::string& out) {
        char* value = nullptr;
        if (!getter(file, &value)) return;
        out = value;
        found = true;
        FreeMemExx(value);
    };
    get(MP4GetMetadataNameExx, tags.title);
    get(MP4GetMetadataArtistExx, tags.artist);
    get(MP4GetMetadataAlbumExx, tags.album);
    get(MP4GetMetadataYearExx, tags.year);
    get(MP4GetMetadataGenreExx, tags.genre);
    get(MP4GetMetadataCommentExx, tags.comment);
    uint16_t number = 0, total = 0;
    // Only the track number is kept, in decimal; the total is read and dropped, and this item
    // never sets found.
    if (MP4GetMetadataTrackExx(file, &number, &total)) tags.trackText = std::to_string(number);
    get(MP4GetMetadataWriterExx, tags.composer);
    tags.copyright.clear();
    MP4CloseExx(file);
    return found;
}

}  // namespace brevimo
