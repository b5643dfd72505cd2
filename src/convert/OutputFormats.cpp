#include <array>

#include "convert/ConversionRoutine.h"
#include "convert/Routine.h"

namespace brevimo {

namespace {

// Code, name in the batch line, target extension, routine. A routine joins this table when the
// build gains the format's writer; until then the format's files end as a failure.
const std::array<OutputFormatInfo, 10> kOutputFormats = {{
    {kFormatMp3, "MP3", ".mp3", ConvertToMp3},
    {kFormatWav, "WAV", ".wav", ConvertToWav},
    {kFormatOgg, "OGG", ".ogg", nullptr},
    {kFormatAmr, "AMR", ".amr", nullptr},
    {kFormatAwb, "AWB", ".awb", nullptr},
    {kFormatAac, "AAC", ".aac", nullptr},
    {kFormatM4a, "M4A", ".m4a", nullptr},
    {kFormatMp4, "MP4", ".mp4", nullptr},
    {kFormatM4b, "M4B", ".m4b", nullptr},
    {kFormatWma, "WMA", ".wma", nullptr},
}};

}  // namespace

std::span<const OutputFormatInfo> OutputFormatTable() {
    return kOutputFormats;
}

const OutputFormatInfo* FindOutputFormat(int code) {
    for (const auto& f : kOutputFormats)
        if (f.code == code) return &f;
    return nullptr;
}

}  // namespace brevimo
