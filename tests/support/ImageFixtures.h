// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures made and measured with libjpeg and libpng directly, for the picture rules' tests.
#pragma once

#include <string>

namespace brevimo::test {

// A JPEG of random pixels (large for its size, like a photo scan) or of a smooth gradient;
// `orientation` other than 1 adds an EXIF block naming it.
std::string MakeJpeg(int width, int height, bool noise, int quality = 92, int orientation = 1);
// A PNG of a gradient; with alpha, its left half is half transparent.
std::string MakePng(int width, int height, bool alpha, bool noise = false);

struct ImageInfo {
    bool ok = false;
    int width = 0, height = 0;
    bool alpha = false;  // a PNG with an alpha channel or transparency
};
ImageInfo ReadJpegInfo(const std::string& bytes);  // decodes the whole picture
ImageInfo ReadPngInfo(const std::string& bytes);

// Sets a PNG chunk's CRC after its bytes were changed.
void FixPngCrc(std::string& png, size_t chunkStart);

}  // namespace brevimo::test
