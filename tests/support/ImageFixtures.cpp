// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ImageFixtures.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace brevimo::test {

namespace {

// `mgr` must stay the first member: Fail casts the library's pointer to `mgr` back to the whole
// Jump.
struct Jump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg must not get control back from error_exit, so this jumps to the setjmp in the calling
// function.
[[noreturn]] void Fail(j_common_ptr common) {
    std::longjmp(reinterpret_cast<Jump*>(common->err)->jump, 1);
}

// The fixed seed makes noisy images identical on every call. Gradient values wrap in uint8_t. For
// example, width 4, x 2, y 0, c 1 gives 127 + 0 + 60 = 187.
std::vector<uint8_t> Pattern(int width, int height, int channels, bool noise) {
    std::vector<uint8_t> pixels(size_t(width) * height * channels);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                uint8_t& p = pixels[(size_t(y) * width + x) * channels + c];
                p = noise ? uint8_t(random())
                          : uint8_t((x * 255 / width + y * 97 / height + c * 60));
                // Channel 3 is alpha: 128 on the left half and opaque on the right, with or
                // without noise.
                if (c == 3) p = x < width / 2 ? 128 : 255;
            }
    return pixels;
}

}  // namespace

std::string MakeJpeg(int width, int height, bool noise, int quality, int orientation) {
    const std::vector<uint8_t> pixels = Pattern(width, height, 3, noise);
    jpeg_compress_struct info{};
    Jump error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = Fail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A library error lands here with setjmp returning 1. The buffer that jpeg_mem_dest allocated
    // is freed, and an empty string is returned.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Orientation 1 writes no Exif at all.
    if (orientation != 1) {
        // Exif, little-endian TIFF, one IFD entry: Orientation (0x0112), SHORT, 1 value.
        const uint8_t exif[] = {'E', 'x',  'i',  'f', 0,
                                0,   'I',  'I',  42,  0,
                                8,   0,    0,    0,   1,
                                0,   0x12, 0x01, 3,   0,
                                1,   0,    0,    0,   uint8_t(orientation),
                                0,   0,    0,    0,   0,
                                0,   0};
        // APP1 must be written after jpeg_start_compress and before the first scanline.
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    }
    while (info.next_scanline < info.image_height) {
        // The cast only satisfies the non-const JSAMPROW type; the library reads rows without
        // changing them.
        JSAMPROW row = const_cast<uint8_t*>(&pixels[size_t(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before destroy and free release the buffer.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::string MakePng(int width, int height, bool alpha, bool noise) {
    const std::vector<uint8_t> pixels = Pattern(width, height, alpha ? 4 : 3, noise);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // This call passes no buffer, so it only measures the size needed. The second call writes the
    // data, with a row stride of 0 meaning packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    // The second write may need fewer bytes than the first call measured.
    out.resize(size);
    return out;
}

ImageInfo ReadJpegInfo(const std::string& bytes) {
    ImageInfo result;
    jpeg_decompress_struct info{};
    Jump error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = Fail;
    std::vector<uint8_t> row;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return ImageInfo{};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // One scanline is reused for every row. The pixels are discarded, because decoding runs only
    // to reach every possible warning.
    row.resize(size_t(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&info, &p, 1);
    }
    jpeg_finish_decompress(&info);
    // Damage that libjpeg survives, such as truncated data, shows up as a warning rather than an
    // error.
    result.ok = info.err->num_warnings == 0;
    result.width = int(info.output_width);
    result.height = int(info.output_height);
    jpeg_destroy_decompress(&info);
    return result;
}

ImageInfo ReadPngInfo(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    ImageInfo result;
    result.width = int(image.width);
    result.height = int(image.height);
    result.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // The whole image is decoded so that `ok` reflects damage anywhere in the data, not just in
    // the header.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    result.ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    return result;
}

// A chunk holds a 4-byte big-endian length, a 4-byte type, the data and a CRC over the type and
// data. For IHDR at offset 8 with length 13, the CRC covers bytes 12 to 28 and is written
// big-endian at 29 to 32.
void FixPngCrc(std::string& png, size_t chunkStart) {
    const auto* p = reinterpret_cast<const uint8_t*>(png.data()) + chunkStart;
    const uint32_t length =
        uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    const uLong crc = crc32(0L, p + 4, uInt(length + 4));
    for (int i = 0; i < 4; ++i)
        png[chunkStart + 8 + length + size_t(i)] = char(uint8_t(crc >> (24 - 8 * i)));
}

}  // namespace brevimo::test
