// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz harness of the WMA writer's header rewrite: the input is an ASF header object (its size
// field is set to the input's length, as the writer reads exactly that many bytes). A rebuilt
// header keeps the length and is a chain of whole objects that its count field names.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/wmrt/AsfHeader.h"

namespace {

uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 30) return 0;
    std::vector<uint8_t> header(data, data + size);
    for (int i = 0; i < 8; ++i) header[16 + size_t(i)] = uint8_t(uint64_t(size) >> (8 * i));
    using Type = brevimo::wmrt::Attribute::Type;
    const std::vector<brevimo::wmrt::Attribute> attributes = {
        {"Title", "T\xc3\xaftle", Type::kText, 0},
        {"Author", "", Type::kText, 0},
        {"WM/Genre", "\xff broken", Type::kText, 0},
        {"WM/TrackNumber", "", Type::kNumber, 7},
        {"Copyright", "(c)", Type::kText, 0},
        {"WM/IsCompilation", "", Type::kBool, 1},
        {"WM/Picture", std::string(70000, '\x01'), Type::kBytes, 0},
    };
    const auto out = brevimo::wmrt::RebuildAsfHeader(header, attributes);
    if (!out) return 0;
    if (out->size() != size || std::memcmp(out->data(), header.data(), 24) != 0) __builtin_trap();
    const uint32_t count = uint32_t((*out)[24]) | uint32_t((*out)[25]) << 8 |
                           uint32_t((*out)[26]) << 16 | uint32_t((*out)[27]) << 24;
    size_t pos = 30;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - pos < 24) __builtin_trap();
        const uint64_t objectSize = Get64(&(*out)[pos + 16]);
        if (objectSize < 24 || objectSize > size - pos) __builtin_trap();
        pos += size_t(objectSize);
    }
    return 0;
}
