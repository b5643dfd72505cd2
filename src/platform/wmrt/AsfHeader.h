// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Header attributes of a finished ASF file, stored the way WMA players read them: Title, Author,
// Copyright and Description in the content description object, every other attribute in the
// extended content description object with its own type (a number stays a number), and a value
// of more than 64 KiB (a large WM/Picture) in the header extension's metadata library object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/wmrt/WmaRuntime.h"

namespace brevimo::wmrt {

// Bytes the header grows by when `attributes` replace the attribute objects it has, plus room for
// the padding object that keeps its size.
size_t AsfAttributeBytes(const std::vector<Attribute>& attributes);

// The header object `header` (all of it, its own size field equal to its length) with its
// attribute objects replaced by `attributes` and the same length: the space left over becomes a
// padding object. Nothing when the header is malformed or has too little room.
std::optional<std::vector<uint8_t>> RebuildAsfHeader(std::span<const uint8_t> header,
                                                     const std::vector<Attribute>& attributes);

// The value of a WM/Picture attribute: the picture type (as ID3v2 numbers it), the data's length,
// the MIME type and the description as UTF-16 texts ending in a zero, then the image's bytes.
std::string AsfPictureValue(int type, const std::string& mime, const std::string& description,
                            const std::string& data);

// Replaces the attribute objects of the file's header by `attributes` without changing the
// header's size: the space left over becomes a padding object. False when the header is not one,
// has too little room, or the file cannot be written.
bool StoreAsfAttributes(const std::string& path, const std::vector<Attribute>& attributes);

}  // namespace brevimo::wmrt
