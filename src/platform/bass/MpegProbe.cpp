// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bass/MpegProbe.h"

#include <algorithm>
#include <cstring>

namespace brevimo::bass::detail {

namespace {

// Rows are picked by the table index worked out below and columns by the 4-bit bitrate field;
// column 0 gives 0 (free format), and column 15 is never read because ParseMpegHeader refuses that
// index first.
constexpr int kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // V1 L1
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // V1 L2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // V1 L3
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // V2 L1
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // V2 L2, L3
};
// Indexed by the 2-bit sample-rate field, whose value 3 is refused; versions 2 and 2.5 divide the
// entry by 2 and 4, so index 0 under version 2 gives 22050.
constexpr int kRates[3] = {44100, 48000, 32000};

// Largest free-format frame we look across for the next header.
constexpr size_t kMaxFreeFrame = 8192;

// Byte 1 is compared without its lowest bit, the protection flag, and byte 2 only in its rate
// bits, so bitrate and padding may differ from frame to frame.
bool Consistent(const uint8_t* a, const uint8_t* b) {
    // Same version, layer and sample rate.
    return (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

}  // namespace

std::optional<MpegHeader> ParseMpegHeader(const uint8_t* p) {
    // The first 11 bits must all be set (frame sync).
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Each of these field values is reserved, so a header that holds one is not a frame.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    MpegHeader h;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.layer = 4 - layerBits;
    // Version 1 takes row layer-1; versions 2 and 2.5 share row 3 for layer 1 and row 4 for layers
    // 2 and 3.
    const int table = h.version == 1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    h.bitrateKbps = kBitrates[table][bitrateIndex];
    h.rate = kRates[rateIndex] / (h.version == 1 ? 1 : h.version == 2 ? 2 : 4);
    h.channelMode = p[3] >> 6;
    const int padding = (p[2] >> 1) & 1;
    // Integer division truncates: version 1 layer 3 at 128 kbps and 44100 Hz gives
    // 144*128000/44100 = 417 bytes, or 418 when padded.
    if (h.bitrateKbps) {
        const int bps = h.bitrateKbps * 1000;
        if (h.layer == 1)
            h.frameBytes = (12 * bps / h.rate + padding) * 4;
        else if (h.layer == 3 && h.version != 1)
            h.frameBytes = 72 * bps / h.rate + padding;
        else
            h.frameBytes = 144 * bps / h.rate + padding;
    }
    return h;
}

uint64_t Id3v2BlockSize(std::span<const uint8_t> d) {
    if (d.size() < 10 || std::memcmp(d.data(), "ID3", 3) != 0 || d[3] == 0xFF || d[4] == 0xFF)
        return 0;
    // Each size byte carries 7 bits; a set top bit is malformed. Bytes 00 00 02 01 give 2<<7|1 =
    // 257, so 267 in total.
    if ((d[6] | d[7] | d[8] | d[9]) & 0x80) return 0;
    const uint64_t body =
        (uint64_t{d[6]} << 21) | (uint64_t{d[7]} << 14) | (uint64_t{d[8]} << 7) | uint64_t{d[9]};
    const bool footer = d[3] >= 4 && (d[5] & 0x10);
    return 10 + body + (footer ? 10 : 0);
}

std::optional<size_t> FindMpegStart(std::span<const uint8_t> data, uint64_t fileSize, bool tagged) {
    const size_t n = data.size();
    // Untagged, start + 4 <= 4 allows only offset 0.
    const size_t scanEnd = !tagged ? std::min<size_t>(n, 4) : std::min(n, kMpegScanBytes);
    for (size_t start = 0; start + 4 <= scanEnd; ++start) {
        if (data[start] != 0xFF || !ParseMpegHeader(&data[start])) continue;
        size_t pos = start;
        int frames = 1;
        bool ok = true;
        // The frame at start is the first; two more must follow it.
        while (frames < 3) {
            // Never empty: pos is either start, already parsed, or a next that passed the check
            // below.
            auto h = ParseMpegHeader(&data[pos]);
            size_t next = 0;
            if (h->frameBytes) {
                next = pos + static_cast<size_t>(h->frameBytes);
            } else {
                // Free format: the next header with the same fixed fields marks the frame end.
                for (size_t q = pos + 4; q + 4 <= n && q <= pos + kMaxFreeFrame; ++q) {
                    if (data[q] == 0xFF && ParseMpegHeader(&data[q]) &&
                        Consistent(&data[pos], &data[q])) {
                        next = q;
                        break;
                    }
                }
                if (!next) {
                    ok = false;
                    break;
                }
            }
            // A short file may end with a whole frame, or with one and an ID3v1 block.
            if (next == fileSize) break;
            if (next + 128 == fileSize && next + 3 <= n && std::memcmp(&data[next], "TAG", 3) == 0)
                break;
            // Otherwise the next frame's header must lie wholly in data, be valid and match this
            // one.
            if (next + 4 > n || !ParseMpegHeader(&data[next]) ||
                !Consistent(&data[pos], &data[next])) {
                ok = false;
                break;
            }
            pos = next;
            ++frames;
        }
        if (ok) return start;
    }
    return std::nullopt;
}

bool HasForeignSignature(std::span<const uint8_t> d) {
    static const char* const kMagic[] = {"fLaC", "wvpk", "MAC ", "TTA1", "MPCK", "MP+",
                                         "OggS", "RIFF", "FORM", "MThd", "RIFX", "RF64"};
    for (const char* m : kMagic) {
        const size_t len = std::strlen(m);
        if (d.size() >= len && std::memcmp(d.data(), m, len) == 0) return true;
    }
    static const uint8_t kAsf[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11};
    if (d.size() >= 8 && std::memcmp(d.data(), kAsf, 8) == 0) return true;
    // ISO base media files carry their type box name at offset 4.
    if (d.size() >= 8 && std::memcmp(d.data() + 4, "ftyp", 4) == 0) return true;
    if (d.size() >= 2 && d[0] == 0x0B && d[1] == 0x77) return true;           // AC-3
    if (d.size() >= 2 && d[0] == 0x80 && d[1] == 0x00) return true;           // ADX
    // The mask keeps the top four bits of byte 1 and the two layer bits, which must be zero.
    if (d.size() >= 2 && d[0] == 0xFF && (d[1] & 0xF6) == 0xF0) return true;  // AAC in ADTS
    return false;
}

}  // namespace brevimo::bass::detail
