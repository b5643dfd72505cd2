// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sources/G72x.h"
#include "sources/OwnReaders.h"
#include "sources/SampleCodecs.h"

namespace brevimo {

namespace {

constexpr size_t kFrames = CAudioSource::kChunkFrames;
constexpr size_t kHeaderBytes = 24;
constexpr uint32_t kSizeUnknown = 0xFFFFFFFFu;  // written by streams: data to the end of file

uint32_t U32(const uint8_t* p, bool bigEndian) {
    if (bigEndian)
        return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | p[3];
    return (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

// The most significant 16 bits of an N-byte sample.
template <size_t N>
int16_t Top16(const uint8_t* p, bool bigEndian) {
    return static_cast<int16_t>(bigEndian ? (p[0] << 8) | p[1] : (p[N - 1] << 8) | p[N - 2]);
}

int16_t Float32(const uint8_t* p, bool bigEndian) {
    uint32_t bits = U32(p, bigEndian);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return FloatTo16(f);
}

int16_t Float64(const uint8_t* p, bool bigEndian) {
    const uint64_t hi = U32(p + (bigEndian ? 0 : 4), bigEndian);
    const uint64_t lo = U32(p + (bigEndian ? 4 : 0), bigEndian);
    const uint64_t bits = (hi << 32) | lo;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return FloatTo16(d);
}

int16_t Linear8(const uint8_t* p, bool) {
    return static_cast<int16_t>(static_cast<int8_t>(p[0]) * 256);
}
int16_t Mulaw(const uint8_t* p, bool) {
    return kMulawTable[p[0]];
}
int16_t Alaw(const uint8_t* p, bool) {
    return kAlawTable[p[0]];
}

// The file's own sample for the delivery at full width, into slot i of a plane: 24-bit
// sign-extended in an int32, 32-bit as it is, float and double as float.
template <size_t N>
void PutInt(const uint8_t* p, bool bigEndian, void* plane, size_t i) {
    uint32_t v = 0;
    for (size_t k = 0; k < N; ++k) v = (v << 8) | p[bigEndian ? k : N - 1 - k];
    static_cast<int32_t*>(plane)[i] = static_cast<int32_t>(v << (32 - 8 * N)) >> (32 - 8 * N);
}
void PutFloat32(const uint8_t* p, bool bigEndian, void* plane, size_t i) {
    const uint32_t bits = U32(p, bigEndian);
    std::memcpy(static_cast<float*>(plane) + i, &bits, sizeof bits);
}
void PutFloat64(const uint8_t* p, bool bigEndian, void* plane, size_t i) {
    const uint64_t hi = U32(p + (bigEndian ? 0 : 4), bigEndian);
    const uint64_t lo = U32(p + (bigEndian ? 4 : 0), bigEndian);
    const uint64_t bits = (hi << 32) | lo;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    static_cast<float*>(plane)[i] = static_cast<float>(d);
}

using SampleFn = int16_t (*)(const uint8_t*, bool);
using WideFn = void (*)(const uint8_t*, bool, void*, size_t);

struct EncodingRow {
    uint32_t number;
    int codeBits;                              // bits per stored sample or ADPCM code
    SampleFn sample;                           // null for ADPCM
    g72x::Rate rate;                           // ADPCM only
    SampleFormat native = SampleFormat::kS16;  // wider than 16 bits: what `wide` delivers
    WideFn wide = nullptr;
};

const EncodingRow kEncodings[] = {
    {1, 8, &Mulaw, {}},
    {2, 8, &Linear8, {}},
    {3, 16, &Top16<2>, {}},
    {4, 24, &Top16<3>, {}, SampleFormat::kS24, &PutInt<3>},
    {5, 32, &Top16<4>, {}, SampleFormat::kS32, &PutInt<4>},
    {6, 32, &Float32, {}, SampleFormat::kF32, &PutFloat32},
    {7, 64, &Float64, {}, SampleFormat::kF32, &PutFloat64},
    {23, 4, nullptr, g72x::Rate::G721_32k},
    {25, 3, nullptr, g72x::Rate::G723_24k},
    {26, 5, nullptr, g72x::Rate::G723_40k},
    {27, 8, &Alaw, {}},
};

struct AuState final : CReaderState {
    bool bigEndian = true;
    const EncodingRow* encoding = nullptr;
    size_t channels = 0;
    uint64_t length = 0;  // sample bytes; position counts those requested so far
    std::vector<uint8_t> work;

    // One decoder for the interleaved codes of both channels: a stereo stream is a single
    // sequence of codes, as the other readers of this format decode it.
    g72x::CDecoder adpcm;
    uint32_t bitBuffer = 0;
    int bitCount = 0;

    size_t ReadRaw(size_t want) {
        if (position >= length) return 0;
        size_t request = static_cast<size_t>(std::min<uint64_t>(want, length - position));
        position += request;
        return std::fread(work.data(), 1, request, file.get());
    }

    int ReadSamples(int16_t* left, int16_t* right);
    int ReadAdpcm(int16_t* left, int16_t* right);
    int ReadWide(const PcmBlock& block);

    int Read(PcmBlock& block) override {
        const SampleFormat f = block.Samples();
        if (f != SampleFormat::kU8 && f != SampleFormat::kS16)
            return encoding->wide && block.HasPlanes() ? ReadWide(block) : 0;
        auto* l = block.Plane<int16_t>(0);
        auto* r = block.Plane<int16_t>(1);
        return encoding->sample ? ReadSamples(l, r) : ReadAdpcm(l, r);
    }
};

int AuState::ReadSamples(int16_t* left, int16_t* right) {
    const size_t bytes = static_cast<size_t>(encoding->codeBits) / 8;
    const size_t frameBytes = channels * bytes;
    const size_t frames = ReadRaw(frameBytes * kFrames) / frameBytes;
    const uint8_t* p = work.data();
    for (size_t f = 0; f < frames; ++f, p += frameBytes) {
        left[f] = encoding->sample(p, bigEndian);
        if (channels == 2) right[f] = encoding->sample(p + bytes, bigEndian);
    }
    return static_cast<int>(frames);
}

int AuState::ReadWide(const PcmBlock& block) {
    const size_t bytes = static_cast<size_t>(encoding->codeBits) / 8;
    const size_t frameBytes = channels * bytes;
    const size_t frames = ReadRaw(frameBytes * kFrames) / frameBytes;
    const size_t planes = std::min(static_cast<size_t>(block.Channels()), channels);
    for (size_t c = 0; c < planes; ++c) {
        const uint8_t* p = work.data() + c * bytes;
        for (size_t f = 0; f < frames; ++f, p += frameBytes)
            encoding->wide(p, bigEndian, block.planes[c], f);
    }
    return static_cast<int>(frames);
}

// Codes are packed least significant bit first; bits left over stay for the next call.
int AuState::ReadAdpcm(int16_t* left, int16_t* right) {
    const int codeBits = encoding->codeBits;
    const size_t got = ReadRaw(channels * static_cast<size_t>(codeBits) * kFrames / 8);
    const size_t frames = got * 8 / (channels * static_cast<size_t>(codeBits));
    const unsigned mask = (1u << codeBits) - 1;
    size_t next = 0;
    for (size_t f = 0; f < frames; ++f) {
        for (size_t ch = 0; ch < channels; ++ch) {
            if (bitCount < codeBits && next < got) {
                bitBuffer |= static_cast<uint32_t>(work[next++]) << bitCount;
                bitCount += 8;
            }
            const int16_t sample = adpcm.Decode(bitBuffer & mask);
            bitBuffer >>= codeBits;
            bitCount -= codeBits;
            (ch == 0 ? left : right)[f] = sample;
        }
    }
    return static_cast<int>(frames);
}

// The 24-byte header: magic, header size, data size, encoding, rate, channels. Null when the
// file is not one this reader decodes.
std::unique_ptr<AuState> ParseHeader(const uint8_t* h, uint64_t fileSize, uint32_t& headerSize,
                                     uint32_t& dataSize, uint32_t& rate) {
    auto s = std::make_unique<AuState>();
    if (std::memcmp(h, ".snd", 4) == 0 || std::memcmp(h, ".sd\0", 4) == 0)
        s->bigEndian = true;
    else if (std::memcmp(h, "dns.", 4) == 0 || std::memcmp(h, "\0ds.", 4) == 0)
        s->bigEndian = false;
    else
        return nullptr;
    const bool be = s->bigEndian;
    headerSize = U32(h + 4, be);
    dataSize = U32(h + 8, be);
    const uint32_t encoding = U32(h + 12, be);
    rate = U32(h + 16, be);
    const uint32_t channels = U32(h + 20, be);
    if (headerSize < kHeaderBytes) return nullptr;
    for (const EncodingRow& row : kEncodings)
        if (row.number == encoding) s->encoding = &row;
    if (!s->encoding) return nullptr;
    // The duration divides by the rate; a rate beyond int cannot be reported.
    if (rate == 0 || rate > INT_MAX) return nullptr;
    if (channels != 1 && channels != 2) return nullptr;
    // A header running past the end of the file leaves no sample data to find.
    if (headerSize > fileSize) return nullptr;
    s->channels = channels;
    return s;
}

}  // namespace

int CAuReader::Open(const std::string& path, int /*renderRate*/) {
    Close();
    uint8_t h[kHeaderBytes];
    uint64_t fileSize = 0;
    ReaderFilePtr file = OpenRegularFile(path, h, kHeaderBytes, fileSize);
    if (!file) return 0;
    uint32_t headerSize = 0, dataSize = 0, rate = 0;
    std::unique_ptr<AuState> s = ParseHeader(h, fileSize, headerSize, dataSize, rate);
    if (!s || fseeko(file.get(), static_cast<off_t>(headerSize), SEEK_SET) != 0) return 0;
    s->file = std::move(file);

    s->length = dataSize == kSizeUnknown ? fileSize - headerSize : dataSize;
    const uint64_t codeBits = static_cast<uint64_t>(s->encoding->codeBits);
    s->work.assign(s->channels * codeBits * kFrames / 8, 0);
    s->adpcm = g72x::CDecoder(s->encoding->rate);

    HeaderFacts facts;
    facts.length = s->length;
    facts.frames = s->length * 8 / (codeBits * s->channels);
    facts.bitrateBytes = s->length;
    facts.bitsPerFrame = codeBits * s->channels;
    facts.sampleRate = static_cast<int>(rate);
    facts.channels = static_cast<int>(s->channels);
    facts.outputChannels = facts.channels;
    facts.everyChannel = true;  // mono or stereo
    facts.native = s->encoding->native;
    facts.bitsPerSample = 16;
    facts.holdsSampleBytes = fileSize > headerSize;
    return Opened(std::move(s), facts);
}

}  // namespace brevimo
