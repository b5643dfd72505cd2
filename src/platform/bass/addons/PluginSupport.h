// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What every decode plug-in shares: its decoders behind the plain C table of PluginApi.h, with
// no exception ever leaving through it, and small readers of raw file bytes for the quick
// format checks made before a library is asked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/bass/PluginApi.h"
#include "platform/bass/addons/Signatures.h"

namespace brevimo::addon {

class PluginDecoder {
public:
    virtual ~PluginDecoder() = default;
    // Up to `bytes` bytes of whole frames; 0 at the end, -1 on an error.
    virtual int64_t Read(uint8_t* out, uint32_t bytes) = 0;
    // See BrevimoDecodePlugin::seek.
    virtual bool Seek(uint64_t /*frame*/) { return false; }
};

// native: deliver the file's own width (BREVIMO_DECODE_NATIVE).
using OpenFunction = std::unique_ptr<PluginDecoder> (*)(const char* path, bool native,
                                                        BrevimoPcmFormat& f);

// The delivered width of a lossless file of `bits` bits per sample: up to 8 bits as 8-bit
// unsigned, other widths up to 16 as 16-bit, above that (native only) 24 or 32 in 4 bytes.
inline uint32_t DeliveredBits(int bits, bool native) {
    if (bits == 8) return 8;
    if (bits <= 16 || !native) return 16;
    return bits <= 24 ? 24 : 32;
}

// One sample of `bits` significant bits in the delivered width `outBits` at `out`.
inline void PutDelivered(uint8_t* out, int32_t v, int bits, uint32_t outBits) {
    if (outBits == 8) {
        *out = static_cast<uint8_t>(v + 128);
        return;
    }
    if (outBits == 16) {
        const auto s = static_cast<int16_t>(bits >= 16 ? v >> (bits - 16) : v * (1 << (16 - bits)));
        std::memcpy(out, &s, 2);
        return;
    }
    // 17 to 24 bits widen to 24, 25 to 32 to 32: the low bits are zero, as WAV stores them.
    const int32_t w = v * (1 << (static_cast<int>(outBits) - bits));
    std::memcpy(out, &w, 4);
}

template <OpenFunction Open>
struct PluginTable {
    static void* DoOpen(const char* path, uint32_t flags, BrevimoPcmFormat* format) noexcept {
        if (!path || !format) return nullptr;
        try {
            *format = BrevimoPcmFormat{};
            format->dataStart = -1;
            return Open(path, (flags & BREVIMO_DECODE_NATIVE) != 0, *format).release();
        } catch (...) {
            return nullptr;
        }
    }
    static int64_t DoRead(void* decoder, void* buffer, uint32_t bytes) noexcept {
        try {
            return static_cast<PluginDecoder*>(decoder)->Read(static_cast<uint8_t*>(buffer), bytes);
        } catch (...) {
            return -1;
        }
    }
    static void DoClose(void* decoder) noexcept { delete static_cast<PluginDecoder*>(decoder); }
    static int DoSeek(void* decoder, uint64_t frame) noexcept {
        try {
            return static_cast<PluginDecoder*>(decoder)->Seek(frame) ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }
};

// Up to `count` bytes from `offset` (fewer at the end of the file).
inline std::vector<uint8_t> ReadBytes(const char* path, uint64_t offset, size_t count) {
    std::vector<uint8_t> bytes(count);
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), &std::fclose);
    if (!f || fseeko(f.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return {};
    bytes.resize(std::fread(bytes.data(), 1, count, f.get()));
    return bytes;
}

// The first `count` bytes behind an ID3v2 block at the start of the file, where the formats
// that allow one keep their signature.
inline std::vector<uint8_t> ReadHeadAfterId3v2(const char* path, size_t count) {
    const std::vector<uint8_t> h = ReadBytes(path, 0, 10);
    uint64_t skip = 0;
    if (h.size() == 10 && std::memcmp(h.data(), "ID3", 3) == 0 &&
        !((h[6] | h[7] | h[8] | h[9]) & 0x80)) {
        skip = 10 +
               ((uint64_t{h[6]} << 21) | (uint64_t{h[7]} << 14) | (uint64_t{h[8]} << 7) | h[9]) +
               ((h[3] >= 4 && (h[5] & 0x10)) ? 10 : 0);
    }
    return ReadBytes(path, skip, count);
}

}  // namespace brevimo::addon

#define BREVIMO_DECODE_PLUGIN(NAME, OPEN)                                             \
    extern "C" __attribute__((visibility("default"))) const BrevimoDecodePlugin*      \
    BrevimoDecodePluginEntry(void) {                                                  \
        using Table = brevimo::addon::PluginTable<OPEN>;                              \
        static const BrevimoDecodePlugin table{                                       \
            BREVIMO_DECODE_PLUGIN_ABI, NAME,          &Table::DoOpen, &Table::DoRead, \
            &Table::DoClose,           &Table::DoSeek};                               \
        return &table;                                                                \
    }
