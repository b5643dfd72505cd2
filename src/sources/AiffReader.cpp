// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gsm/GsmDecoder.h"
#include "sources/OwnReaders.h"
#include "sources/SampleCodecs.h"

namespace brevimo {

namespace {

constexpr size_t kFrames = CAudioSource::kChunkFrames;
// A COMM chunk larger than this is not a sound description but a hostile size.
constexpr uint64_t kMaxCommBytes = 8 * 1024 * 1024;
constexpr size_t kImaPacketBytes = 34;  // per channel: 2 header bytes, 64 four-bit codes
constexpr size_t kImaPacketFrames = 64;
constexpr size_t kDwvwRefillBytes = 256;

enum class Encoding { Mulaw, Alaw, Float32, Float64, Pcm, Ima4, Raw8, Gsm, Dwvw };

uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint32_t Be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
int16_t S16(uint8_t hi, uint8_t lo) {
    return static_cast<int16_t>((hi << 8) | lo);
}

// IEEE 754 80-bit extended, big-endian: sign and 15-bit exponent, 64-bit mantissa with an
// explicit integer bit. An all-ones exponent is infinity or NaN.
double Extended80(const uint8_t* p) {
    const int exponent = ((p[0] & 0x7F) << 8) | p[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | p[2 + i];
    if (exponent == 0x7FFF) return std::nan("");
    double v = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (p[0] & 0x80) ? -v : v;
}

// One stored sample of the frame formats: its container size and its delivered value.
struct Signed8 {
    using Out = uint8_t;
    static constexpr size_t kBytes = 1;
    static Out Get(const uint8_t* p) { return static_cast<uint8_t>(p[0] ^ 0x80); }
};
struct Unsigned8 {
    using Out = uint8_t;
    static constexpr size_t kBytes = 1;
    static Out Get(const uint8_t* p) { return p[0]; }
};
// The two most significant bytes of an N-byte container; narrower samples sit at its top.
template <size_t N, bool kBigEndian>
struct IntTop16 {
    using Out = int16_t;
    static constexpr size_t kBytes = N;
    static Out Get(const uint8_t* p) {
        return kBigEndian ? S16(p[0], p[1]) : S16(p[N - 1], p[N - 2]);
    }
};
// Big-endian IEEE samples.
float F32Be(const uint8_t* p) {
    uint32_t bits = Be32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
double F64Be(const uint8_t* p) {
    uint64_t bits = (static_cast<uint64_t>(Be32(p)) << 32) | Be32(p + 4);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Float32Be {
    using Out = int16_t;
    static constexpr size_t kBytes = 4;
    static Out Get(const uint8_t* p) { return FloatTo16(F32Be(p)); }
};
struct Float64Be {
    using Out = int16_t;
    static constexpr size_t kBytes = 8;
    static Out Get(const uint8_t* p) { return FloatTo16(F64Be(p)); }
};
// The same in their own width, for a caller that asks for it: 24- and 32-bit containers as
// 24/32-bit integers (narrower samples sit at their top), float as float.
template <size_t N, bool kBigEndian>
struct IntWide {
    using Out = int32_t;
    static constexpr size_t kBytes = N;
    static Out Get(const uint8_t* p) {
        uint32_t v = 0;
        for (size_t i = 0; i < N; ++i) v = v << 8 | (kBigEndian ? p[i] : p[N - 1 - i]);
        // Sign-extended from the container's width.
        return static_cast<int32_t>(v << (32 - 8 * N)) >> (32 - 8 * N);
    }
};
struct Float32BeWide {
    using Out = float;
    static constexpr size_t kBytes = 4;
    static Out Get(const uint8_t* p) { return F32Be(p); }
};
struct Float64BeWide {
    using Out = float;
    static constexpr size_t kBytes = 8;
    static Out Get(const uint8_t* p) { return static_cast<float>(F64Be(p)); }
};
struct Alaw {
    using Out = int16_t;
    static constexpr size_t kBytes = 1;
    static Out Get(const uint8_t* p) { return kAlawTable[p[0]]; }
};
struct Mulaw {
    using Out = int16_t;
    static constexpr size_t kBytes = 1;
    static Out Get(const uint8_t* p) { return kMulawTable[p[0]]; }
};

// What the COMM chunk says.
struct Comm {
    int channels = 0;
    uint32_t frames = 0;
    int sampleSize = 0;
    int sampleRate = 0;
    Encoding encoding = Encoding::Pcm;
    bool bigEndian = true;
};

bool ParseComm(const uint8_t* body, bool aifc, Comm& c) {
    c.channels = Be16(body);
    if (c.channels != 1 && c.channels != 2 && c.channels != 3 && c.channels != 4 && c.channels != 6)
        return false;
    c.frames = Be32(body + 2);
    c.sampleSize = Be16(body + 6);
    // Later stages divide by the rate: zero, infinity and NaN leave nothing to play.
    const double rate = Extended80(body + 8);
    if (!(rate >= 1.0 && rate < 2147483648.0)) return false;
    c.sampleRate = static_cast<int>(rate);
    c.encoding = Encoding::Pcm;
    c.bigEndian = true;
    if (!aifc) return true;

    std::string type(reinterpret_cast<const char*>(body + 18), 4);
    for (char& ch : type) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (type == "NONE" || type == "TWOS" || type == "IN24" || type == "IN32") {
        c.encoding = Encoding::Pcm;
    } else if (type == "SOWT" || type == "23NI") {
        c.encoding = Encoding::Pcm;
        c.bigEndian = false;
    } else if (type == "ULAW" || type == "ALAW") {
        c.encoding = type == "ULAW" ? Encoding::Mulaw : Encoding::Alaw;
        c.sampleSize = 8;
    } else if (type == "FL32") {
        c.encoding = Encoding::Float32;
        c.sampleSize = 32;
    } else if (type == "FL64") {
        c.encoding = Encoding::Float64;
        c.sampleSize = 64;
    } else if (type == "IMA4") {
        c.encoding = Encoding::Ima4;
        c.sampleSize = 4;
    } else if (type == "RAW ") {
        c.encoding = Encoding::Raw8;
        c.sampleSize = 8;
    } else if (type == "GSM ") {
        c.encoding = Encoding::Gsm;
    } else if (type == "DWVW") {
        c.encoding = Encoding::Dwvw;
        if (c.sampleSize < 8 || c.sampleSize > 24) return false;
    } else {
        return false;
    }
    return true;
}

// Delta With Variable Word width: a bit stream of width changes and deltas, MSB first.
struct Dwvw {
    int width = 0;  // bits per sample
    int maxWidthChange = 0;
    int32_t maxDelta = 0;
    int32_t span = 0;

    uint64_t bits = 0;  // reservoir; its low bitCount bits are unread
    int bitCount = 0;
    int fillBits = 0;  // zeros shifted in after the data ran out
    std::array<uint8_t, kDwvwRefillBytes> input{};
    size_t inputFill = 0;
    size_t inputIndex = 0;

    int deltaWidth = 0;
    int32_t sample = 0;
    bool ended = false;
};

struct AiffState final : CReaderState {
    Comm comm;
    size_t sampleBytes = 0;  // container bytes of one sample (frame formats)
    size_t rightIndex = 0;   // channel delivered to the right buffer
    uint64_t remaining = 0;  // sample bytes of SSND not yet requested; position: the file
                             // offset of the next byte to read

    std::vector<uint8_t> work;
    std::unique_ptr<gsm::CGsmDecoder> gsm;
    std::array<int16_t, gsm::kFrameSamples> gsmSamples{};
    Dwvw dwvw;
    std::vector<int32_t> dwvwSamples;

    int (*readFrames)(AiffState&, void*, void*) = nullptr;
    // Every channel of the frame formats, in the delivered 8/16-bit form or in the file's own.
    int (*readAll)(AiffState&, const PcmBlock&) = nullptr;
    int (*readAllWide)(AiffState&, const PcmBlock&) = nullptr;

    int Read(PcmBlock& block) override {
        const SampleFormat f = block.Samples();
        if (f != SampleFormat::kU8 && f != SampleFormat::kS16)
            return readAllWide && block.HasPlanes() ? readAllWide(*this, block) : 0;
        if (block.Channels() > 2) return readAll && block.HasPlanes() ? readAll(*this, block) : 0;
        return readFrames ? readFrames(*this, block.planes[0], block.planes[1]) : 0;
    }

    // The next piece of SSND, at most `want` bytes: remaining drops by the request, position
    // grows by what the file held.
    size_t ReadRaw(uint8_t* to, size_t want) {
        size_t request = static_cast<size_t>(std::min<uint64_t>(want, remaining));
        remaining -= request;
        size_t got = request ? std::fread(to, 1, request, file.get()) : 0;
        position += got;
        return got;
    }

    template <class S>
    static int ReadFramesOf(AiffState& s, void* left, void* right);
    template <class S>
    static int ReadAllOf(AiffState& s, const PcmBlock& block);
    static int ReadIma4(AiffState& s, void* left, void* right);
    static int ReadGsm(AiffState& s, void* left, void* right);
    static int ReadDwvw(AiffState& s, void* left, void* right);

    bool DwvwLoad(int n);
    uint32_t DwvwBits(int n);
    int DwvwWidthChange();
    bool DwvwSample(int32_t& out);
};

// Frame formats: a partial frame at the end is dropped.
template <class S>
int AiffState::ReadFramesOf(AiffState& s, void* left, void* right) {
    if (s.remaining == 0) return 0;
    const size_t channels = static_cast<size_t>(s.comm.channels);
    const size_t got = s.ReadRaw(s.work.data(), channels * kFrames * S::kBytes);
    const size_t frames = got / (channels * S::kBytes);
    auto* l = static_cast<typename S::Out*>(left);
    auto* r = static_cast<typename S::Out*>(right);
    const uint8_t* p = s.work.data();
    const size_t rightOffset = s.rightIndex * S::kBytes;
    const size_t frameBytes = channels * S::kBytes;
    for (size_t f = 0; f < frames; ++f, p += frameBytes) {
        l[f] = S::Get(p);
        if (channels > 1) r[f] = S::Get(p + rightOffset);
    }
    return static_cast<int>(frames);
}

// Every channel into its plane, in the file's order; a partial frame at the end is dropped.
template <class S>
int AiffState::ReadAllOf(AiffState& s, const PcmBlock& block) {
    if (s.remaining == 0) return 0;
    const size_t channels = static_cast<size_t>(s.comm.channels);
    const size_t got = s.ReadRaw(s.work.data(), channels * kFrames * S::kBytes);
    const size_t frameBytes = channels * S::kBytes;
    const size_t frames = got / frameBytes;
    const int planes = std::min(block.Channels(), s.comm.channels);
    for (int c = 0; c < planes; ++c) {
        auto* out = block.Plane<typename S::Out>(c);
        const uint8_t* p = s.work.data() + S::kBytes * static_cast<size_t>(c);
        for (size_t f = 0; f < frames; ++f, p += frameBytes) out[f] = S::Get(p);
    }
    return static_cast<int>(frames);
}

// Apple IMA4: per channel 34 bytes, a 9-bit-precision predictor and step index, then 64 codes.
int AiffState::ReadIma4(AiffState& s, void* left, void* right) {
    const size_t channels = static_cast<size_t>(s.comm.channels);
    const size_t packet = channels * kImaPacketBytes;
    if (s.remaining < packet) return 0;
    if (s.ReadRaw(s.work.data(), packet) < packet) return 0;
    for (size_t ch = 0; ch < channels; ++ch) {
        const uint8_t* p = s.work.data() + ch * kImaPacketBytes;
        int predictor = S16(p[0], p[1] & 0x80);
        int index = std::min(p[1] & 0x7F, 88);
        auto* out = static_cast<int16_t*>(ch == 0 ? left : right);
        for (size_t i = 0; i < kImaPacketFrames; ++i) {
            const uint8_t byte = p[2 + i / 2];
            out[i] = ImaStep(i % 2 == 0 ? byte & 0x0F : byte >> 4, predictor, index);
        }
    }
    return static_cast<int>(kImaPacketFrames);
}

int AiffState::ReadGsm(AiffState& s, void* left, void* right) {
    if (s.remaining < static_cast<uint64_t>(gsm::kFrameBytes)) return 0;
    uint8_t frame[gsm::kFrameBytes];
    if (s.ReadRaw(frame, gsm::kFrameBytes) < static_cast<size_t>(gsm::kFrameBytes)) return 0;
    if (!s.gsm->DecodeFrame(frame, s.gsmSamples.data())) return 0;
    auto* l = static_cast<int16_t*>(left);
    if (s.comm.channels == 1) {
        std::copy(s.gsmSamples.begin(), s.gsmSamples.end(), l);
        return gsm::kFrameSamples;
    }
    auto* r = static_cast<int16_t*>(right);
    for (size_t f = 0; f < gsm::kFrameSamples / 2; ++f) {
        l[f] = s.gsmSamples[2 * f];
        r[f] = s.gsmSamples[2 * f + 1];
    }
    return gsm::kFrameSamples / 2;
}

// Fills the reservoir to at least n bits. Past the end of the data zeros come in, so that the
// width-change look-ahead can still finish the last real sample; fillBits counts them.
bool AiffState::DwvwLoad(int n) {
    Dwvw& d = dwvw;
    while (d.bitCount < n) {
        if (d.inputIndex >= d.inputFill) {
            d.inputFill = ReadRaw(d.input.data(), d.input.size());
            d.inputIndex = 0;
        }
        d.bits <<= 8;
        if (d.inputIndex < d.inputFill)
            d.bits |= d.input[d.inputIndex++];
        else
            d.fillBits += 8;
        d.bitCount += 8;
    }
    return true;
}

uint32_t AiffState::DwvwBits(int n) {
    if (n == 0) return 0;
    DwvwLoad(n);
    Dwvw& d = dwvw;
    d.bitCount -= n;
    return static_cast<uint32_t>(d.bits >> d.bitCount) & ((1u << n) - 1);
}

// Zero bits before a one, at most maxWidthChange of them.
int AiffState::DwvwWidthChange() {
    Dwvw& d = dwvw;
    DwvwLoad(d.maxWidthChange);
    int zeros = 0;
    while (zeros < d.maxWidthChange) {
        d.bitCount -= 1;
        if ((d.bits >> d.bitCount) & 1) break;
        ++zeros;
    }
    return zeros;
}

// Decodes one sample; false at the end of the data. A sample that needed any of the zeros
// shifted in past the end is not part of the stream.
bool AiffState::DwvwSample(int32_t& out) {
    Dwvw& d = dwvw;
    if (d.ended) return false;
    int change = DwvwWidthChange();
    if (change != 0 && DwvwBits(1)) change = -change;
    d.deltaWidth = (d.deltaWidth + change + d.width) % d.width;
    int32_t delta = 0;
    if (d.deltaWidth != 0) {
        delta = static_cast<int32_t>(DwvwBits(d.deltaWidth - 1) | (1u << (d.deltaWidth - 1)));
        const bool negative = DwvwBits(1) != 0;
        if (delta == d.maxDelta - 1) delta += static_cast<int32_t>(DwvwBits(1));
        if (negative) delta = -delta;
    }
    d.sample += delta;
    if (d.sample >= d.maxDelta)
        d.sample -= d.span;
    else if (d.sample < -d.maxDelta)
        d.sample += d.span;
    if (d.bitCount < d.fillBits) {
        d.ended = true;
        return false;
    }
    out = static_cast<int32_t>(static_cast<uint32_t>(d.sample) << (32 - d.width));
    return true;
}

int AiffState::ReadDwvw(AiffState& s, void* left, void* right) {
    Dwvw& d = s.dwvw;
    // Bytes already taken into the refill buffer are still decoded after the last request.
    const bool inputLeft = d.inputIndex < d.inputFill || d.bitCount > d.fillBits;
    if (d.ended || (s.remaining == 0 && !inputLeft)) return 0;
    const size_t channels = static_cast<size_t>(s.comm.channels);
    const size_t want = channels * kFrames;
    size_t n = 0;
    while (n < want && s.DwvwSample(s.dwvwSamples[n])) ++n;
    const size_t frames = n / channels;
    auto* l = static_cast<int16_t*>(left);
    auto* r = static_cast<int16_t*>(right);
    for (size_t f = 0; f < frames; ++f) {
        const int32_t* frame = s.dwvwSamples.data() + f * channels;
        l[f] = static_cast<int16_t>(frame[0] >> 16);
        if (channels > 1) r[f] = static_cast<int16_t>(frame[s.rightIndex] >> 16);
    }
    return static_cast<int>(frames);
}

// Where SSND's samples are, as the chunk walk found them.
struct SoundData {
    uint64_t start = 0;      // file offset of the first sample byte
    uint64_t size = 0;       // sample bytes
    uint64_t headerEnd = 0;  // file offset past SSND's offset and block size fields
};

// Walks the chunks until both COMM and SSND are known, in either order.
bool WalkChunks(AiffState& s, bool aifc, SoundData& data) {
    FILE* f = s.file.get();
    uint64_t offset = 12;
    bool haveComm = false, haveSsnd = false;
    while (!(haveComm && haveSsnd)) {
        uint8_t chunk[8];
        if (std::fread(chunk, 1, 8, f) != 8) return false;
        offset += 8;
        const uint64_t size = (static_cast<uint64_t>(Be32(chunk + 4)) + 1) & ~uint64_t{1};
        uint64_t consumed = 0;
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            const size_t need = aifc ? 22 : 18;
            if (aifc ? size < need : size != need) return false;
            if (size > kMaxCommBytes) return false;
            uint8_t body[22];
            if (std::fread(body, 1, need, f) != need) return false;
            if (!ParseComm(body, aifc, s.comm)) return false;
            consumed = need;
            haveComm = true;
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            if (size < 8) return false;
            uint8_t body[8];
            if (std::fread(body, 1, 8, f) != 8) return false;
            const uint64_t dataOffset = Be32(body);
            // An offset past the chunk would make the data size negative.
            if (dataOffset > size - 8) return false;
            data.size = size - 8 - dataOffset;
            data.start = offset + 8 + dataOffset;
            data.headerEnd = offset + 8;
            consumed = 8;
            haveSsnd = true;
            if (haveComm) break;
        }
        if (size > consumed && fseeko(f, static_cast<off_t>(size - consumed), SEEK_CUR) != 0)
            return false;
        offset += size;
    }
    return true;
}

// The decoder of COMM's encoding and its buffers; false when the file cannot be decoded.
// Sets the delivered width and the frame count where the encoding fixes it.
bool ChooseDecoder(AiffState& s, uint64_t dataSize, int& bitsPerSample, uint64_t& sampleFrames) {
    const Comm& c = s.comm;
    const size_t channels = static_cast<size_t>(c.channels);
    bitsPerSample = 16;
    sampleFrames = (c.frames == 0 || c.frames == 0xFFFFFFFFu) ? 1 : c.frames;
    size_t workBytes = 0;
    switch (c.encoding) {
        case Encoding::Pcm:
            // Zero-bit samples carry nothing and would make every frame empty.
            if (c.sampleSize < 1 || c.sampleSize > 32) return false;
            s.sampleBytes = static_cast<size_t>((c.sampleSize + 7) / 8);
            if (c.sampleSize <= 8) {
                bitsPerSample = 8;
                s.readFrames = &AiffState::ReadFramesOf<Signed8>;
                s.readAll = &AiffState::ReadAllOf<Signed8>;
            } else if (s.sampleBytes == 2) {
                s.readFrames = c.bigEndian ? &AiffState::ReadFramesOf<IntTop16<2, true>>
                                           : &AiffState::ReadFramesOf<IntTop16<2, false>>;
                s.readAll = c.bigEndian ? &AiffState::ReadAllOf<IntTop16<2, true>>
                                        : &AiffState::ReadAllOf<IntTop16<2, false>>;
            } else if (s.sampleBytes == 3) {
                s.readFrames = c.bigEndian ? &AiffState::ReadFramesOf<IntTop16<3, true>>
                                           : &AiffState::ReadFramesOf<IntTop16<3, false>>;
                s.readAll = c.bigEndian ? &AiffState::ReadAllOf<IntTop16<3, true>>
                                        : &AiffState::ReadAllOf<IntTop16<3, false>>;
                s.readAllWide = c.bigEndian ? &AiffState::ReadAllOf<IntWide<3, true>>
                                            : &AiffState::ReadAllOf<IntWide<3, false>>;
            } else {
                s.readFrames = c.bigEndian ? &AiffState::ReadFramesOf<IntTop16<4, true>>
                                           : &AiffState::ReadFramesOf<IntTop16<4, false>>;
                s.readAll = c.bigEndian ? &AiffState::ReadAllOf<IntTop16<4, true>>
                                        : &AiffState::ReadAllOf<IntTop16<4, false>>;
                s.readAllWide = c.bigEndian ? &AiffState::ReadAllOf<IntWide<4, true>>
                                            : &AiffState::ReadAllOf<IntWide<4, false>>;
            }
            break;
        case Encoding::Float32:
            s.sampleBytes = 4;
            s.readFrames = &AiffState::ReadFramesOf<Float32Be>;
            s.readAll = &AiffState::ReadAllOf<Float32Be>;
            s.readAllWide = &AiffState::ReadAllOf<Float32BeWide>;
            break;
        case Encoding::Float64:
            s.sampleBytes = 8;
            s.readFrames = &AiffState::ReadFramesOf<Float64Be>;
            s.readAll = &AiffState::ReadAllOf<Float64Be>;
            s.readAllWide = &AiffState::ReadAllOf<Float64BeWide>;
            break;
        case Encoding::Mulaw:
        case Encoding::Alaw:
            s.sampleBytes = 1;
            s.readFrames = c.encoding == Encoding::Mulaw ? &AiffState::ReadFramesOf<Mulaw>
                                                         : &AiffState::ReadFramesOf<Alaw>;
            s.readAll = c.encoding == Encoding::Mulaw ? &AiffState::ReadAllOf<Mulaw>
                                                      : &AiffState::ReadAllOf<Alaw>;
            break;
        case Encoding::Raw8:
            s.sampleBytes = 1;
            bitsPerSample = 8;
            s.readFrames = &AiffState::ReadFramesOf<Unsigned8>;
            s.readAll = &AiffState::ReadAllOf<Unsigned8>;
            break;
        case Encoding::Ima4:
            // Each channel decodes into its own output buffer, and there are two.
            if (channels > 2) return false;
            workBytes = channels * kImaPacketBytes;
            sampleFrames = static_cast<uint64_t>(static_cast<double>(dataSize) /
                                                 static_cast<double>(workBytes) * kImaPacketFrames);
            s.readFrames = &AiffState::ReadIma4;
            break;
        case Encoding::Gsm:
            s.gsm = gsm::CGsmDecoder::CreatePlain();
            if (!s.gsm) return false;
            sampleFrames = static_cast<uint64_t>(static_cast<double>(dataSize) / gsm::kFrameBytes *
                                                 gsm::kFrameSamples);
            s.readFrames = &AiffState::ReadGsm;
            break;
        case Encoding::Dwvw: {
            Dwvw& d = s.dwvw;
            d.width = c.sampleSize;
            d.maxWidthChange = c.sampleSize / 2;
            d.maxDelta = int32_t{1} << (c.sampleSize - 1);
            d.span = int32_t{1} << c.sampleSize;
            s.dwvwSamples.assign(channels * kFrames, 0);
            s.readFrames = &AiffState::ReadDwvw;
            break;
        }
    }
    if (s.sampleBytes != 0) workBytes = channels * kFrames * s.sampleBytes;
    s.work.assign(workBytes, 0);
    // The AIFF channel orders: of six channels (left, left centre, centre, right, right centre,
    // surround) the pair is 0 and 3; otherwise channels 0 and 1.
    s.rightIndex = channels == 6 ? 3 : channels > 1 ? 1 : 0;
    return true;
}

}  // namespace

int CAiffReader::Open(const std::string& path, int /*renderRate*/) {
    Close();
    auto s = std::make_unique<AiffState>();
    uint8_t header[12];
    uint64_t fileSize = 0;
    s->file = OpenRegularFile(path, header, sizeof header, fileSize);
    if (!s->file) return 0;
    if (std::memcmp(header, "FORM", 4) != 0) return 0;
    const bool aifc = std::memcmp(header + 8, "AIFC", 4) == 0;
    if (!aifc && std::memcmp(header + 8, "AIFF", 4) != 0) return 0;

    SoundData data;
    if (!WalkChunks(*s, aifc, data) || data.start > fileSize) return 0;
    int bitsPerSample = 16;
    uint64_t sampleFrames = 0;
    if (!ChooseDecoder(*s, data.size, bitsPerSample, sampleFrames)) return 0;
    if (fseeko(s->file.get(), static_cast<off_t>(data.start), SEEK_SET) != 0) return 0;
    s->remaining = data.size;
    s->position = data.start;

    const Comm& c = s->comm;
    HeaderFacts facts;
    facts.length = fileSize;
    facts.frames = sampleFrames;
    facts.bitrateBytes = fileSize;
    facts.bitsPerFrame = static_cast<uint64_t>(c.sampleSize) * static_cast<uint64_t>(c.channels);
    facts.sampleRate = c.sampleRate;
    facts.channels = c.channels;
    facts.outputChannels = c.channels == 1 ? 1 : 2;
    facts.bitsPerSample = bitsPerSample;
    facts.holdsSampleBytes = fileSize > data.headerEnd;
    // Every channel where the decoder can give them; the file's own width where it is wider.
    facts.everyChannel = s->readAll != nullptr;
    if (s->readAllWide)
        facts.native = c.encoding != Encoding::Pcm ? SampleFormat::kF32
                       : s->sampleBytes == 3       ? SampleFormat::kS24
                                                   : SampleFormat::kS32;
    return Opened(std::move(s), facts);
}

}  // namespace brevimo
