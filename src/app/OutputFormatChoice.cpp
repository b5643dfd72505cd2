/*
 * Holds the fixed table of output format items in the order they are offered, and builds each
 * item's menu text. OutputFormatItems returns a view of that static table. OutputFormatItemText
 * puts " to " in front of the item's label, or in front of its extension in upper case when the
 * label is null.
 */
#include "app/OutputFormatChoice.h"

#include <array>
#include <cctype>

#include "settings/Settings.h"

namespace brevimo {

namespace {

// M4A is offered twice, once under the name iPod and iTunes users look for.
const std::array<OutputFormatItem, 11> kItems = {{
    {kFormatMp3, "mp3", nullptr},
    {kFormatWav, "wav", nullptr},
    {kFormatWma, "wma", nullptr},
    {kFormatOgg, "ogg", nullptr},
    {kFormatAac, "aac", nullptr},
    {kFormatM4a, "m4a", "AAC for iPod/iTunes"},
    {kFormatMp4, "mp4", nullptr},
    {kFormatM4a, "m4a", nullptr},
    {kFormatM4b, "m4b", nullptr},
    {kFormatAmr, "amr", nullptr},
    {kFormatAwb, "awb", nullptr},
}};

}  // namespace

std::span<const OutputFormatItem> OutputFormatItems() {
    return kItems;
}

std::string OutputFormatItemText(const OutputFormatItem& item) {
    std::string text = " to ";
    if (item.label) return text + item.label;
    // Each character goes through unsigned char so that a byte above 127 does not reach toupper as
    // a negative value.
    for (const char* c = item.extension; *c; ++c)
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return text;
}

}  // namespace brevimo
