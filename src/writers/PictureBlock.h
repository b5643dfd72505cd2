// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A tag record's picture as the FLAC picture block that FLAC files hold as a metadata block and
// Vorbis comments hold base64-coded (METADATA_BLOCK_PICTURE), with the image facts it carries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/TagRecord.h"

namespace brevimo {

// What the picture block states of an image; zeros when the image's header is not read.
struct ImageFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;  // bits per pixel
};

// Width, height and bits per pixel from a PNG, JPEG or GIF header; zeros for anything else or
// a header cut short.
ImageFacts ReadImageFacts(std::string_view image);

// The body of a FLAC PICTURE block (without the metadata block header): type, MIME type,
// description, the image facts, the bytes. Empty when the picture does not fit the block's
// 24-bit length.
std::string FlacPictureBlock(const TagRecord::Picture& picture);

std::string Base64(std::string_view bytes);

// The picture type as the formats number it: 0..20, anything else is 0 ("other").
inline int PictureType(int type) {
    return type >= 0 && type <= 20 ? type : 0;
}

}  // namespace brevimo
