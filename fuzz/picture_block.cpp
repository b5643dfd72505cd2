// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz harness of the picture header reader and the FLAC picture block: the input is an image
// file's bytes as a tag holds them. The block states the image's length and ends with its bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "writers/PictureBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brevimo::TagRecord::Picture p;
    p.type = size > 0 ? data[0] : 3;
    p.mime = "image/jpeg";
    p.description = "d";
    p.data.assign(reinterpret_cast<const char*>(data), size);
    (void)brevimo::ReadImageFacts(p.data);
    const std::string block = brevimo::FlacPictureBlock(p);
    if (block.size() != 32 + p.mime.size() + p.description.size() + size) __builtin_trap();
    if (std::memcmp(block.data() + block.size() - size, data, size) != 0) __builtin_trap();
    const std::string coded = brevimo::Base64(block);
    if (coded.size() != (block.size() + 2) / 3 * 4) __builtin_trap();
    return 0;
}
