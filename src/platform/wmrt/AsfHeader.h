// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Header attributes of a finished ASF file, stored the way WMA players read them: Title, Author,
// Copyright and Description in the content description object, every other attribute in the
// extended content description object with its own type (a number stays a number).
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

// Replaces the attribute objects of the file's header by `attributes` without changing the
// header's size: the space left over becomes a padding object. False when the header is not one,
// has too little room, or the file cannot be written.
bool StoreAsfAttributes(const std::string& path, const std::vector<Attribute>& attributes);

}  // namespace brevimo::wmrt
