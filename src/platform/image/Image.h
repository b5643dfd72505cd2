// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Cover pictures: what kind of image a run of bytes is, and the size rule that keeps a large
// scan from being copied into every output file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brevimo::image {

// The MIME type the first bytes name (JPEG, PNG, GIF, BMP, WebP), or empty.
std::string SniffMime(std::string_view bytes);

// The largest picture the decoders take, in pixels (width × height): a header that claims
// more is refused before anything is allocated for it.
inline constexpr long long kMaxSourcePixels = 64LL * 1000 * 1000;

struct SizeRule {
    size_t limitBytes = 0;  // 0: no limit, every picture is kept as it is
    int maxPixels = 1000;   // the longer side of a picture that had to be made smaller
};

enum class ShrinkStatus {
    kKept,     // within the limit: the bytes are the input's, untouched
    kShrunk,   // decoded, scaled and encoded again, now within the limit
    kRefused,  // over the limit and not made smaller (not an image we read, damaged, or
               // still over the limit at the smallest size tried)
};

struct Shrunk {
    ShrinkStatus status = ShrinkStatus::kRefused;
    std::string data;           // the picture to store (empty when refused)
    std::string mime;           // its MIME type (for kKept: the sniffed one, empty when unknown)
    int width = 0, height = 0;  // of a shrunk picture
    std::string reason;         // why a picture was refused
};

// Applies the rule: a picture within the limit is kept byte for byte; a larger one is scaled so
// that its longer side is at most maxPixels (area average) and encoded again - as JPEG, or as
// PNG when it has transparency - at lower quality or size until it fits.
Shrunk ShrinkPicture(std::string_view bytes, const SizeRule& rule);

// As ShrinkPicture, but the result of a picture over the limit is kept for the rest of the
// run, so that one folder's cover is scaled once for all its files. Safe to call from several
// threads; a second caller of the same bytes waits for the first one's result.
Shrunk ShrinkPictureCached(std::string_view bytes, const SizeRule& rule);

// How often the cache did the work and how often it handed out an earlier result.
struct CacheCounts {
    size_t shrinks = 0, reuses = 0;
};
CacheCounts PictureCacheCounts();

}  // namespace brevimo::image
