// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz harness of the picture size rule: the input is a picture's bytes, over a limit of half
// its size, so that every input is decoded, scaled and encoded again. A result within the rule
// or a refusal with a reason; nothing else.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brevimo::image;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const SizeRule rule{std::max<size_t>(size / 2, 1), 48};
    const Shrunk shrunk = ShrinkPicture(bytes, rule);
    switch (shrunk.status) {
        case ShrinkStatus::kKept:
            if (shrunk.data != bytes || size > rule.limitBytes) __builtin_trap();
            break;
        case ShrinkStatus::kShrunk:
            if (shrunk.data.size() > rule.limitBytes || shrunk.mime.empty() ||
                std::max(shrunk.width, shrunk.height) > rule.maxPixels || shrunk.width < 1 ||
                shrunk.height < 1)
                __builtin_trap();
            break;
        case ShrinkStatus::kRefused:
            if (!shrunk.data.empty() || shrunk.reason.empty()) __builtin_trap();
            break;
    }
    return 0;
}
