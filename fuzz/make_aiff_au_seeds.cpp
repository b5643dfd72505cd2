// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpora of the AIFF and AU readers' fuzz targets into the two folders given:
// a small file of every encoding libsndfile writes, and layouts it does not (SSND first, odd
// sizes, open-ended data, stereo ADPCM, the old magics, DWVW widths libsndfile leaves out).
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "SeedWriter.h"

namespace {

using brevimo::fuzz::Ramp;
using brevimo::fuzz::Seed;
using brevimo::fuzz::WriteSeeds;

// Writes the low 16 bits of v big-endian and drops the rest, so Be16(0x12FF) gives the bytes 12 FF
// and Be16(-1) gives FF FF.
std::string Be16(int v) {
    return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}
// Joins two Be16 halves with the high half first, so Be32(0x00010203) gives 00 01 02 03.
std::string Be32(uint32_t v) {
    return Be16(static_cast<int>(v >> 16)) + Be16(static_cast<int>(v & 0xFFFF));
}
// Reverses Be32's four bytes instead of shifting again, so Le32(1) gives 01 00 00 00.
std::string Le32(uint32_t v) {
    std::string s = Be32(v);
    return {s[3], s[2], s[1], s[0]};
}
// An IFF chunk is its four-byte id, the body size big-endian, the body, and one zero byte when the
// size is odd. The stated size leaves that pad out, so a 3-byte body takes 4 + 4 + 3 + 1 = 12
// bytes.
std::string Chunk(const std::string& id, const std::string& body) {
    return id + Be32(static_cast<uint32_t>(body.size())) + body +
           (body.size() % 2 ? std::string(1, '\0') : "");
}
// 8000 Hz as an 80-bit extended.
const std::string kRate8000 = std::string("\x40\x0b\xfa\0\0\0\0\0\0\0", 10);
// The body is 2 + 4 + 2 + 10 = 18 bytes (channels, frames, sample size, rate), which is even, so
// the chunk is never padded.
std::string Comm(int channels, uint32_t frames, int bits) {
    return Chunk("COMM", Be16(channels) + Be32(frames) + Be16(bits) + kRate8000);
}
// Adds the four-byte compression type and two zero bytes after the rate. A four-letter type makes
// the body 24 bytes, still even.
std::string CommC(int channels, uint32_t frames, int bits, const std::string& type) {
    return Chunk("COMM", Be16(channels) + Be32(frames) + Be16(bits) + kRate8000 + type + Be16(0));
}
// Two zero 32-bit words come before the samples, so the SSND size is always the data size plus 8.
std::string Ssnd(const std::string& data) {
    return Chunk("SSND", Be32(0) + Be32(0) + data);
}
// The FORM size counts the four-byte form type and the chunks, but not the FORM id or the size
// field itself.
std::string Form(const std::string& type, const std::string& chunks) {
    return "FORM" + Be32(static_cast<uint32_t>(chunks.size() + 4)) + type + chunks;
}
// Builds six 32-bit fields at 8000 Hz, pads with 'n' bytes up to headerSize, then appends the
// data. A headerSize of 24 or less gets no pad; headerSize 40 adds 16 bytes.
std::string Au(const std::string& magic, uint32_t headerSize, uint32_t dataSize, uint32_t encoding,
               uint32_t channels, const std::string& data) {
    // Only these two magics get little-endian fields; ".snd" and ".sd\0" stay big-endian. The
    // second is built with an explicit length of 4 because its first byte is zero.
    const bool little = magic == "dns." || magic == std::string("\0ds.", 4);
    auto u32 = [little](uint32_t v) { return little ? Le32(v) : Be32(v); };
    return magic + u32(headerSize) + u32(dataSize) + u32(encoding) + u32(8000) + u32(channels) +
           std::string(headerSize > 24 ? headerSize - 24 : 0, 'n') + data;
}

}  // namespace

// Returns 2 on a wrong argument count; otherwise returns 1 when the seed writing reports failures
// and 0 when it does not.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_aiff_au_seeds <aiff-folder> <au-folder>\n");
        return 2;
    }
    const int aiff = SF_FORMAT_AIFF;
    // The third field of each entry is the channel count, matching the name. SF_ENDIAN_LITTLE is
    // OR-ed in only for the sowt and 23ni files.
    const std::vector<Seed> aiffSeeds = {
        {"pcm-s8-stereo.aiff", aiff | SF_FORMAT_PCM_S8, 2, 400},
        {"raw-u8-mono.aifc", aiff | SF_FORMAT_PCM_U8, 1, 400},
        {"pcm16-mono.aiff", aiff | SF_FORMAT_PCM_16, 1, 300},
        {"pcm16-sowt-stereo.aifc", aiff | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, 300},
        {"pcm16-three-channels.aiff", aiff | SF_FORMAT_PCM_16, 3, 150},
        {"pcm16-six-channels.aiff", aiff | SF_FORMAT_PCM_16, 6, 100},
        {"pcm24-stereo.aiff", aiff | SF_FORMAT_PCM_24, 2, 200},
        {"pcm32-23ni-mono.aifc", aiff | SF_FORMAT_PCM_32 | SF_ENDIAN_LITTLE, 1, 300},
        {"fl32-stereo.aifc", aiff | SF_FORMAT_FLOAT, 2, 150},
        {"fl64-mono.aifc", aiff | SF_FORMAT_DOUBLE, 1, 150},
        {"ulaw-mono.aifc", aiff | SF_FORMAT_ULAW, 1, 400},
        {"alaw-four-channels.aifc", aiff | SF_FORMAT_ALAW, 4, 200},
        {"ima4-stereo.aifc", aiff | SF_FORMAT_IMA_ADPCM, 2, 640},
        {"gsm-mono.aifc", aiff | SF_FORMAT_GSM610, 1, 1000},
        {"dwvw16-mono.aifc", aiff | SF_FORMAT_DWVW_16, 1, 600},
        {"dwvw24-mono.aifc", aiff | SF_FORMAT_DWVW_24, 1, 400},
    };
    // IMA4 packet with step index 127 (taken as 88) and codes that saturate.
    const std::string ima4 = Be16(0x12FF) + std::string(32, '\x77');
    // These layouts are written byte for byte as given. The past-end entry spells out its SSND
    // header because Chunk would state the true body size. The NAME chunk's 3-byte body makes
    // Chunk add a pad byte.
    const std::vector<std::pair<std::string, std::string>> aiffHand = {
        {"ssnd-before-comm.aiff", Form("AIFF", Ssnd(Ramp(40, 2)) + Comm(1, 40, 16))},
        {"odd-ssnd-and-pad.aiff",
         Form("AIFF", Chunk("NAME", "odd") + Comm(1, 41, 8) + Ssnd(Ramp(41, 1)))},
        {"frames-unknown-pcm12.aiff", Form("AIFF", Comm(2, 0xFFFFFFFFu, 12) + Ssnd(Ramp(40, 2)))},
        {"pcm20-six-channels.aiff", Form("AIFF", Comm(6, 10, 20) + Ssnd(Ramp(60, 3)))},
        {"ssnd-size-past-end-of-file.aiff",
         Form("AIFF",
              Comm(1, 100, 16) + "SSND" + Be32(0xFFFFFFF0u) + Be32(0) + Be32(0) + Ramp(50, 2))},
        {"ima4-index-above-88.aifc", Form("AIFC", CommC(1, 1, 16, "ima4") + Ssnd(ima4))},
        {"dwvw8-stereo.aifc",
         Form("AIFC", CommC(2, 0, 8, "DWVW") + Ssnd(std::string("\x00\x00\x81\x42\xff\x10", 6)))},
        {"dwvw12-six-channels.aifc", Form("AIFC", CommC(6, 0, 12, "DWVW") + Ssnd(Ramp(300, 1)))},
        {"raw-odd-comm-name.aifc",
         Form("AIFC",
              Chunk("COMM", Be16(1) + Be32(8) + Be16(8) + kRate8000 + "raw " + "\x03" + "raw") +
                  Ssnd(Ramp(8, 1)))},
    };

    const int au = SF_FORMAT_AU;
    // Each entry passes its format word, channel count and count to WriteSeeds in the same way as
    // the AIFF seeds.
    const std::vector<Seed> auSeeds = {
        {"linear8-stereo.au", au | SF_FORMAT_PCM_S8, 2, 400},
        {"linear16-mono.au", au | SF_FORMAT_PCM_16, 1, 300},
        {"linear16-stereo-le.au", au | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, 300},
        {"linear24-stereo.au", au | SF_FORMAT_PCM_24, 2, 200},
        {"linear32-mono.au", au | SF_FORMAT_PCM_32, 1, 300},
        {"float-stereo-le.au", au | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE, 2, 150},
        {"double-mono.au", au | SF_FORMAT_DOUBLE, 1, 150},
        {"ulaw-mono.au", au | SF_FORMAT_ULAW, 1, 400},
        {"alaw-stereo.au", au | SF_FORMAT_ALAW, 2, 300},
        {"g721-mono.au", au | SF_FORMAT_G721_32, 1, 1200},
        {"g723-24-mono.au", au | SF_FORMAT_G723_24, 1, 1200},
        {"g723-40-mono-le.au", au | SF_FORMAT_G723_40 | SF_ENDIAN_LITTLE, 1, 1200},
    };
    std::string noise;
    // The pattern depends only on i, so every run writes the same bytes. For example i = 1 gives
    // 110, and i = 8 gives 789 ^ 1 = 788, stored as its low byte 20.
    for (int i = 0; i < 600; ++i) noise += static_cast<char>((i * 97 + 13) ^ (i >> 3));
    // The annotated file has headerSize 40, so 16 'n' bytes follow the fields. The cut file states
    // 599 bytes and holds only the first 599 noise bytes. The past-end file states far more than
    // its 600 bytes.
    const std::vector<std::pair<std::string, std::string>> auHand = {
        {"size-unknown-annotated.au", Au(".snd", 40, 0xFFFFFFFFu, 3, 2, Ramp(100, 2))},
        {"old-big-endian-magic.snd", Au(std::string(".sd\0", 4), 24, 200, 4, 1, Ramp(66, 3))},
        {"old-little-endian-magic.snd", Au(std::string("\0ds.", 4), 24, 200, 5, 2, Ramp(50, 4))},
        {"g721-stereo.au", Au(".snd", 24, 600, 23, 2, noise)},
        {"g723-24-stereo-cut.au", Au(".snd", 24, 599, 25, 2, noise.substr(0, 599))},
        {"g723-40-data-size-past-end.au", Au(".snd", 24, 0xFFFFFF00u, 26, 1, noise)},
    };

    // Both WriteSeeds calls run before their sum is tested, so a failure in the first folder still
    // lets the second be written.
    int failures = WriteSeeds(argv[1], aiffSeeds, aiffHand) + WriteSeeds(argv[2], auSeeds, auHand);
    return failures ? 1 : 0;
}
