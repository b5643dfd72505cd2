// The items of the Output format choice, in the order they are offered.
#pragma once

#include <span>
#include <string>

namespace brevimo {

struct OutputFormatItem {
    int code;
    const char* extension;
    const char* label;  // null: the extension in upper case
};

std::span<const OutputFormatItem> OutputFormatItems();

// " to " and the item's label or upper-cased extension: " to MP3", " to AAC for iPod/iTunes".
std::string OutputFormatItemText(const OutputFormatItem& item);

}  // namespace brevimo
