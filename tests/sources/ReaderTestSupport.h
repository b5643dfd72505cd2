// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the WAV, AIFF and AU reader tests: a test signal, libsndfile as the writer and the
// independent reference decoder, a read loop that checks the Read contract on the way, and the
// runners of the hand-built, malformed and truncated file tables.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "sources/AudioSource.h"
#include "support/TestSupport.h"

namespace brevimo::test {

// Two different tones per channel plus a little deterministic noise, in full 32-bit range so
// the low bytes of 24- and 32-bit files are not all zero.
inline std::vector<int> MakeSignal(int frames, int channels, double level = 0.9) {
    std::vector<int> v(static_cast<size_t>(frames) * channels);
    uint32_t noise = 12345;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            double tone = std::sin(2 * M_PI * f * (300.0 + 250.0 * c) / 8000.0) * (0.7 - 0.08 * c);
            double x = tone + (static_cast<int>(noise >> 16) - 32768) / 32768.0 * 0.05;
            v[static_cast<size_t>(f) * channels + c] = static_cast<int>(x * 2147483647.0 * level);
        }
    }
    return v;
}

// format is a complete libsndfile format (container | subtype | endianness).
inline bool WriteWithSndfile(const std::string& path, int format, int channels, int rate,
                             const std::vector<int>& samples) {
    return WriteWav32(path, rate, channels, samples, format);
}

struct Reference {
    int channels = 0;
    size_t frames = 0;
    std::vector<short> shorts;
    std::vector<int> ints;
    std::vector<double> doubles;
};

// info may carry the format of a headerless file; it is ignored for files with a header.
inline Reference ReadWithSndfile(const std::string& path, SF_INFO info = {}) {
    Reference ref;
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (!sf) return ref;
    ref.channels = info.channels;
    ref.frames = static_cast<size_t>(info.frames);
    size_t n = ref.frames * info.channels;
    ref.shorts.resize(n);
    ref.ints.resize(n);
    ref.doubles.resize(n);
    sf_readf_short(sf, ref.shorts.data(), info.frames);
    sf_seek(sf, 0, SEEK_SET);
    sf_readf_int(sf, ref.ints.data(), info.frames);
    sf_seek(sf, 0, SEEK_SET);
    sf_readf_double(sf, ref.doubles.data(), info.frames);
    sf_close(sf);
    return ref;
}

// Read into caller buffers: a block of the source's format over `left` and `right`. Right is
// offered even to a mono source, which must leave it alone.
inline int ReadInto(CAudioSource& src, void* left, void* right) {
    PcmBlock block = WrapPlanes(src.BlockFormat(), 0, left, right);
    block.planes[1] = right;
    return src.Read(block);
}

// Everything a reader delivers, checked against the Read contract on the way.
struct Delivered {
    std::vector<int> left, right;
    bool contractKept = true;
    uint64_t lastPosition = 0;
    int calls = 0;
};

inline Delivered ReadAll(CAudioSource& src, int maxCalls = 100000) {
    Delivered d;
    constexpr uint8_t kCanary = 0xA5;
    alignas(int16_t) uint8_t left[2304];
    alignas(int16_t) uint8_t right[2304];
    const bool eight = src.GetBitsPerSample() == 8;
    const bool stereo = src.GetOutputChannels() == 2;
    uint64_t position = src.GetPosition();
    for (; d.calls < maxCalls; ++d.calls) {
        std::memset(right, kCanary, sizeof right);
        int n = ReadInto(src, left, right);
        if (n <= 0) break;
        if (n > 1152 || src.GetPosition() < position || src.GetPosition() > src.GetLength())
            d.contractKept = false;
        position = src.GetPosition();
        for (int i = 0; i < n; ++i) {
            d.left.push_back(eight ? left[i] : reinterpret_cast<int16_t*>(left)[i]);
            if (stereo) d.right.push_back(eight ? right[i] : reinterpret_cast<int16_t*>(right)[i]);
        }
        // A mono source must leave right alone.
        if (!stereo)
            for (uint8_t b : right)
                if (b != kCanary) d.contractKept = false;
    }
    d.lastPosition = src.GetPosition();
    return d;
}

// How a reader's 8- or 16-bit output relates to libsndfile's decoding of the same file.
enum class Rule {
    Exact,       // same 16-bit values as sf_read_short
    Unsigned8,   // 8-bit unsigned: the stored signed byte + 128
    Top16,       // the top 16 bits of the sample, low bits dropped (libsndfile may round)
    FloatScale,  // x * 2147483647 truncated, top 16 bits (libsndfile rounds x * 32767)
};

inline int Expected(const Reference& ref, Rule rule, size_t i) {
    switch (rule) {
        case Rule::Exact:
            return ref.shorts[i];
        case Rule::Unsigned8:
            return (ref.ints[i] >> 24) + 128;
        case Rule::Top16:
            return ref.ints[i] >> 16;
        case Rule::FloatScale:
            return static_cast<int32_t>(
                       std::clamp(ref.doubles[i] * 2147483647.0, -2147483648.0, 2147483647.0)) >>
                   16;
    }
    return 0;
}

// Compares the first `frames` frames: left against channel 0, right against channel
// rightChannel (when the reader delivers two channels).
inline void ExpectMatches(const Delivered& d, const Reference& ref, Rule rule, size_t frames,
                          int rightChannel, int tolerance) {
    int mismatches = 0;
    int worst = 0;
    auto check = [&](const char* side, size_t f, int got, int want) {
        worst = std::max(worst, std::abs(got - want));
        if (std::abs(got - want) > tolerance && mismatches++ < 5)
            ADD_FAILURE() << side << " frame " << f << ": " << got << " vs " << want;
    };
    for (size_t f = 0; f < frames && f < d.left.size(); ++f) {
        const size_t base = f * static_cast<size_t>(ref.channels);
        check("left", f, d.left[f], Expected(ref, rule, base));
        if (ref.channels >= 2 && f < d.right.size())
            check("right", f, d.right[f], Expected(ref, rule, base + rightChannel));
    }
    EXPECT_EQ(mismatches, 0) << "largest difference " << worst;
}

// Big-endian byte builders for hand-made files.
inline std::string Be16(int v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
inline std::string Be32(uint32_t v) {
    return Be16(static_cast<int>(v >> 16)) + Be16(static_cast<int>(v & 0xFFFF));
}
inline std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

uint32_t ReadBe32(const std::string& bytes, size_t at);
// IEEE floats in big-endian byte order.
std::string BeF32(float x);
std::string BeF64(double x);

// ---- table runners shared by the readers' tests ------------------------------------------------

// A hand-built file and what the reader must deliver from it.
struct DecodeCase {
    std::string name;
    std::string file;
    std::vector<int> left;
    std::vector<int> right = {};
    int bitsPerSample = 16;
};
void PrintTo(const DecodeCase& c, std::ostream* os);

template <class Reader>
void ExpectDecodes(const DecodeCase& c, const std::string& fileName) {
    TempDir dir;
    WriteFile(dir / fileName, c.file);
    Reader reader;
    ASSERT_EQ(reader.Open(dir / fileName, 0), 1);
    EXPECT_EQ(reader.GetBitsPerSample(), c.bitsPerSample);
    EXPECT_EQ(reader.GetOutputChannels(), c.right.empty() ? 1 : 2);
    Delivered d = ReadAll(reader);
    EXPECT_TRUE(d.contractKept);
    EXPECT_EQ(d.left, c.left);
    EXPECT_EQ(d.right, c.right);
}

struct OpenCase {
    std::string name;
    std::string file;
    bool opens;  // the valid neighbours show that each refusal is down to the one field
};
void PrintTo(const OpenCase& c, std::ostream* os);

template <class Reader>
void ExpectOpensOrRefusesCleanly(const OpenCase& c, const std::string& fileName) {
    TempDir dir;
    WriteFile(dir / fileName, c.file);
    Reader reader;
    ASSERT_EQ(reader.Open(dir / fileName, 0), c.opens ? 1 : 0);
    if (c.opens) {
        EXPECT_TRUE(ReadAll(reader).contractKept);
    } else {
        // A refused open leaves the facts reset and delivers nothing.
        EXPECT_EQ(reader.GetLength(), 0u);
        EXPECT_EQ(reader.GetChannels(), 0);
        EXPECT_EQ(reader.GetSampleRate(), 0);
        uint8_t buffer[2304];
        EXPECT_EQ(ReadInto(reader, buffer, buffer), 0);
    }
    EXPECT_EQ(ReadFile(dir / fileName), c.file);  // the source is never touched
}

// Every cut of a real file opens or fails cleanly and reads to an end (the sanitizers catch any
// stray access). Cuts of opensFrom bytes and more open; every cut below denseUntil is tried,
// beyond it every 97th byte.
template <class Reader>
void ExpectEveryCutOpensOrFailsCleanly(const TempDir& dir, const std::string& fileName,
                                       const std::string& bytes, size_t opensFrom,
                                       size_t denseUntil, size_t maxFrames,
                                       const std::string& trace) {
    for (size_t cut = 0; cut < bytes.size(); cut += cut < denseUntil ? 1 : 97) {
        SCOPED_TRACE(trace + " cut " + std::to_string(cut));
        WriteFile(dir / fileName, bytes.substr(0, cut));
        Reader reader;
        if (reader.Open(dir / fileName, 0)) {
            EXPECT_GE(cut, opensFrom);
            Delivered d = ReadAll(reader, 1000);
            EXPECT_TRUE(d.contractKept);
            EXPECT_LE(d.left.size(), maxFrames);
        } else {
            EXPECT_LT(cut, opensFrom);
        }
    }
}

// Close before any Open is harmless; a missing file and a folder are refused.
void ExpectNothingOpensBeforeAFile(CAudioSource& reader, const TempDir& dir,
                                   const std::string& missingName);
// Closing twice leaves the facts reset and delivers nothing.
void ExpectClosedTwiceIsEmpty(CAudioSource& reader);

}  // namespace brevimo::test
