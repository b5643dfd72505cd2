// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The signatures the decode plug-ins claim their files by, checked on the first bytes of a
// file (behind any ID3v2 block): a format's real header with consistent fields, never a byte
// pattern that the data of another format could hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace brevimo::addon {

using Head = std::vector<uint8_t>;

inline bool HasAt(const Head& h, size_t offset, const char* magic) {
    const size_t n = std::strlen(magic);
    return h.size() >= offset + n && std::memcmp(h.data() + offset, magic, n) == 0;
}

// Bytes read for a claim: room for three of the largest ADTS or AC-3 frames.
inline constexpr size_t kHeadBytes = 32 * 1024;

inline uint16_t Be16(const Head& h, size_t at) {
    return static_cast<uint16_t>(h[at] << 8 | h[at + 1]);
}
inline uint32_t Le16(const Head& h, size_t at) {
    return uint32_t{h[at]} | uint32_t{h[at + 1]} << 8;
}

// Raw streams have no header of their own: a claim needs three frames, each header valid and
// each one's stated size leading to the next (or to the end of a short file), as decoders that
// sync on such streams require. frameAt gives the size of a valid frame at an offset, 0 if none.
template <typename FrameAt>
inline bool FrameChain(const Head& h, FrameAt frameAt) {
    size_t pos = 0;
    for (int frames = 0; frames < 3; ++frames) {
        const size_t size = frameAt(pos);
        if (size == 0) return false;
        pos += size;
        if (pos == h.size() && h.size() < kHeadBytes) return true;  // the file ends here
    }
    return true;
}

inline size_t AdtsFrame(const Head& h, size_t at) {
    if (h.size() < at + 7 || h[at] != 0xFF || (h[at + 1] & 0xF6) != 0xF0) return 0;
    if (((h[at + 2] >> 2) & 0x0F) > 12) return 0;  // sampling frequency index
    const size_t size = size_t{h[at + 3] & 3u} << 11 | size_t{h[at + 4]} << 3 | h[at + 5] >> 5;
    const size_t header = (h[at + 1] & 1) ? 7 : 9;  // protection absent: no CRC
    return size > header ? size : 0;
}

// The syncframe of AC-3 (bsid up to 10) or E-AC-3 (bsid 11 to 16).
inline size_t Ac3Frame(const Head& h, size_t at) {
    if (h.size() < at + 6 || h[at] != 0x0B || h[at + 1] != 0x77) return 0;
    const int bsid = h[at + 5] >> 3;
    if (bsid <= 10) {
        static const int kKbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                      192, 224, 256, 320, 384, 448, 512, 576, 640};
        const int fscod = h[at + 4] >> 6;
        const int code = h[at + 4] & 0x3F;
        if (fscod == 3 || code >= 38) return 0;
        const int kbps = kKbps[code / 2];
        const int words = fscod == 0   ? 2 * kbps
                          : fscod == 1 ? kbps * 320 / 147 + (code & 1)
                                       : 3 * kbps;
        return static_cast<size_t>(words) * 2;
    }
    if (bsid > 16) return 0;
    if ((h[at + 4] >> 6) == 3 && ((h[at + 4] >> 4) & 3) == 3) return 0;  // fscod2 reserved
    return ((size_t{h[at + 2] & 7u} << 8 | h[at + 3]) + 1) * 2;
}

inline bool IsAdts(const Head& h) {
    return FrameChain(h, [&](size_t at) { return AdtsFrame(h, at); });
}
inline bool IsAc3(const Head& h) {
    return FrameChain(h, [&](size_t at) { return Ac3Frame(h, at); });
}
inline bool IsMp4(const Head& h) {
    // The file-type box comes first: a size covering the major brand, its version and whole
    // compatible brands.
    if (!HasAt(h, 4, "ftyp")) return false;
    const uint32_t size = uint32_t{Be16(h, 0)} << 16 | Be16(h, 2);
    return size >= 16 && size % 4 == 0 && size <= 4096;
}
inline bool IsOggWith(const Head& h, const char* codecMagic) {
    // The first page of a stream (version 0, beginning-of-stream flag) carrying the codec's
    // identification header.
    return HasAt(h, 0, "OggS") && h.size() > 28 && h[4] == 0 && (h[5] & 0x02) &&
           HasAt(h, 28, codecMagic);
}
inline bool IsAsf(const Head& h) {
    static const uint8_t kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    return h.size() >= 16 && std::memcmp(h.data(), kHeaderGuid, 16) == 0;
}
inline bool IsAdx(const Head& h) {
    // The header's copyright offset points just past "(c)CRI"; 4-bit samples, 1 to 8 channels.
    if (h.size() < 16 || h[0] != 0x80 || h[1] != 0x00) return false;
    const size_t offset = Be16(h, 2);
    return offset >= 16 && h.size() >= offset + 4 &&
           std::memcmp(&h[offset - 2], "(c)CRI", 6) == 0 && h[4] >= 2 && h[4] <= 4 && h[5] > 0 &&
           h[6] == 4 && h[7] >= 1 && h[7] <= 8;
}
inline bool IsApe(const Head& h) {
    // The versions libavformat reads.
    return HasAt(h, 0, "MAC ") && h.size() >= 6 && Le16(h, 4) >= 3800 && Le16(h, 4) <= 3990;
}
inline bool IsMpc7(const Head& h) {
    return HasAt(h, 0, "MP+") && h.size() >= 4 && (h[3] & 0x0F) == 7;
}
inline bool IsMpc8(const Head& h) {
    return HasAt(h, 0, "MPCK") && HasAt(h, 4, "SH");  // the stream header packet comes first
}
inline bool IsTta(const Head& h) {
    // Plain (not encrypted) integer PCM with a sane channel count, width and rate.
    if (!HasAt(h, 0, "TTA1") || h.size() < 22) return false;
    const uint32_t rate = Le16(h, 10) | Le16(h, 12) << 16;
    return Le16(h, 4) == 1 && Le16(h, 6) >= 1 && Le16(h, 6) <= 64 && Le16(h, 8) >= 8 &&
           Le16(h, 8) <= 24 && rate > 0 && rate <= 1'000'000;
}

inline bool IsNativeFlac(const Head& h) {
    // The marker, then the STREAMINFO block (type 0, 34 bytes), which comes first.
    return HasAt(h, 0, "fLaC") && h.size() >= 8 && (h[4] & 0x7F) == 0 && h[5] == 0 && h[6] == 0 &&
           h[7] == 34;
}
inline bool IsOggFlac(const Head& h) {
    // The first page of a stream whose packet is the FLAC mapping's header.
    return HasAt(h, 0, "OggS") && h.size() >= 33 && h[4] == 0 && (h[5] & 0x02) && h[28] == 0x7F &&
           HasAt(h, 29, "FLAC");
}
inline bool IsWavPack(const Head& h) {
    // The first block's header: an even block size and a stream version libwavpack reads.
    if (!HasAt(h, 0, "wvpk") || h.size() < 10) return false;
    const uint32_t size =
        uint32_t{h[4]} | uint32_t{h[5]} << 8 | uint32_t{h[6]} << 16 | uint32_t{h[7]} << 24;
    const uint32_t version = uint32_t{h[8]} | uint32_t{h[9]} << 8;
    return size % 2 == 0 && size >= 24 && size <= (1u << 25) && version >= 0x402 &&
           version <= 0x410;
}

}  // namespace brevimo::addon
