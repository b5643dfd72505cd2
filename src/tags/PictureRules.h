// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures a file's tags get: its own, an image file of the user's, the folder's cover, or
// none; each one made smaller when it is over the size limit.
#pragma once

#include <string>
#include <vector>

#include "base/TagRecord.h"
#include "settings/Settings.h"

namespace brevimo {

class CAudioSource;

// The largest image file read as a picture; a larger one is no cover.
inline constexpr size_t kMaxPictureFileBytes = 64u << 20;

// Sets record.pictures by the rules; `tagSourceType` is the format's tag source (kTagsCustom,
// kTagsFromSource, kTagsNone):
// - no tags: no picture;
// - custom tags: the PictureSource of `tag` picks the file's own pictures (those the record
//   holds, else those `source` reads, when given), the image file PictureFile, or none;
// - tags from the source: the pictures the record holds.
// A file left without a picture takes its folder's cover when FolderCoverPicture is on; then
// every picture over PictureSizeLimit is made smaller, and one that cannot be is dropped.
// Returns what the user should hear of (a picture file that cannot be read, a picture
// dropped), empty when nothing went wrong. Nothing here stops the file from converting.
std::string ApplyPictureRules(TagRecord& record, const GeneralOptions& general,
                              const TagOptions& tag, int tagSourceType,
                              const std::string& sourcePath, CAudioSource* source = nullptr);

// The cover image beside a source file: cover, folder or front, .jpg, .jpeg or .png in any
// letter case, in that order; empty when there is none.
std::string FindFolderCover(const std::string& sourcePath);

// Reads an image file as a front cover, its MIME type taken from its bytes. False, with the
// reason in `why`, for a file that is missing, unreadable, empty, too large or no image.
bool ReadPictureFile(const std::string& path, TagRecord::Picture& picture, std::string& why);

// The pictures a file holds in its own tags, read as a conversion reads them; none when the
// file cannot be opened.
std::vector<TagRecord::Picture> ReadOwnPictures(const std::string& path);

}  // namespace brevimo
