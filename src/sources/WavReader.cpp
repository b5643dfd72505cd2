// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "platform/gsm/GsmDecoder.h"
#include "sources/OwnReaders.h"
#include "sources/SampleCodecs.h"

namespace brevimo {

namespace {

constexpr int kTagPcm = 1;
constexpr int kTagMsAdpcm = 2;
constexpr int kTagFloat = 3;
constexpr int kTagAlaw = 6;
constexpr int kTagMulaw = 7;
constexpr int kTagImaAdpcm = 17;
constexpr int kTagGsm = 49;
constexpr int kTagExtensible = 0xFFFE;

constexpr size_t kFrames = CAudioSource::kChunkFrames;
// Far more than any real fmt chunk needs (22 bytes + 256 coefficient pairs); the rest is skipped.
constexpr size_t kMaxFmtBytes = 4096;
constexpr size_t kMaxMsCoefficients = 256;

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
int16_t S16(const uint8_t* p) {
    return static_cast<int16_t>(U16(p));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool IsAsciiLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One sample encoding of the frame formats: its size in the file and its delivered value.
struct Pcm8 {
    using Out = uint8_t;
    static constexpr size_t kBytes = 1;
    static constexpr Out kSilence = 0x80;
    static Out Get(const uint8_t* p) { return p[0]; }
};
struct Pcm16 {
    using Out = int16_t;
    static constexpr size_t kBytes = 2;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) { return S16(p); }
};
struct Pcm24 {
    using Out = int16_t;
    static constexpr size_t kBytes = 3;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) { return S16(p + 1); }  // the low byte is dropped
};
struct Pcm32 {
    using Out = int16_t;
    static constexpr size_t kBytes = 4;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) { return S16(p + 2); }
};
// Little-endian IEEE samples.
float F32(const uint8_t* p) {
    uint32_t bits = U32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
double F64(const uint8_t* p) {
    uint64_t bits = static_cast<uint64_t>(U32(p)) | (static_cast<uint64_t>(U32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Float32 {
    using Out = int16_t;
    static constexpr size_t kBytes = 4;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) { return FloatTo16(F32(p)); }
};
struct Float64 {
    using Out = int16_t;
    static constexpr size_t kBytes = 8;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) { return FloatTo16(F64(p)); }
};
struct Alaw {
    using Out = int16_t;
    static constexpr size_t kBytes = 1;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) { return kAlawTable[p[0]]; }
};
struct Mulaw {
    using Out = int16_t;
    static constexpr size_t kBytes = 1;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) { return kMulawTable[p[0]]; }
};

// The same encodings in their own width, for a caller that asks for it.
struct Pcm24Wide {
    using Out = int32_t;
    static constexpr size_t kBytes = 3;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) {
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                    static_cast<uint32_t>(p[1]) << 16 |
                                    static_cast<uint32_t>(p[2]) << 24) >>
               8;
    }
};
struct Pcm32Wide {
    using Out = int32_t;
    static constexpr size_t kBytes = 4;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
};
struct Float32Wide {
    using Out = float;
    static constexpr size_t kBytes = 4;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) { return F32(p); }
};
struct Float64Wide {
    using Out = float;
    static constexpr size_t kBytes = 8;
    static constexpr Out kSilence = 0;
    static Out Get(const uint8_t* p) { return static_cast<float>(F64(p)); }
};

constexpr std::array<int, 16> kMsAdaptation = {230, 230, 230, 230, 307, 409, 512, 614,
                                               768, 614, 512, 409, 307, 230, 230, 230};
// Keeps delta × code × coefficient sums far inside 64 bits on hostile blocks.
constexpr int64_t kMsMaxDelta = INT32_MAX / 768;

// Byte offset, within an IMA block, of the code for sample k (k >= 1) of channel ch.
size_t ImaCodeByte(size_t k, size_t ch, size_t channels) {
    size_t j = k - 1;
    return 4 * channels + (j / 8) * 4 * channels + ch * 4 + (j % 8) / 2;
}

enum class Step { None, Frames, MsAdpcm, ImaAdpcm, Gsm };

struct WavState final : CReaderState {
    int formatTag = 0;
    int bitsInFile = 0;
    int channels = 0;
    int outputChannels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int samplesPerBlock = 0;
    std::vector<int16_t> coef1, coef2;  // Microsoft ADPCM predictor pairs
    std::unique_ptr<gsm::CGsmDecoder> gsm;

    std::vector<uint8_t> raw;
    size_t rawBytesPerRead = 0;
    std::vector<int16_t> decoded;  // one decoded block, frame-interleaved
    size_t decodedPerBlock = 0;
    size_t decodedIndex = 0;  // next unread sample; decodedIndex == decodedCount means empty
    size_t decodedCount = 0;
    bool blocksEnded = false;  // a cut block or a decoder error ended the stream

    uint64_t channelMask = 0;  // of WAVE_FORMAT_EXTENSIBLE, 0 when the file names none

    Step step = Step::None;
    int (*readFrames)(WavState&, void*, void*) = nullptr;
    // Every channel of the frame formats, in the delivered 8/16-bit form or in the file's own.
    int (*readAll)(WavState&, const PcmBlock&) = nullptr;
    int (*readAllWide)(WavState&, const PcmBlock&) = nullptr;

    uint64_t length = 0;  // of the data chunk; position counts the bytes requested so far

    // The next piece of the data chunk, at most `want` bytes; position moves by the request.
    size_t ReadRaw(size_t want) {
        if (position >= length) return 0;
        size_t request = static_cast<size_t>(std::min<uint64_t>(want, length - position));
        position += request;
        return std::fread(raw.data(), 1, request, file.get());
    }

    bool ParseFormat(const uint8_t* body, size_t size, int& bitsPerSample);
    bool DecodeMsBlock();
    bool DecodeImaBlock();
    bool DecodeBlock();
    int ReadBlocks(void* left, void* right);

    template <class S>
    static int ReadFramesOf(WavState& s, void* left, void* right);
    template <class S>
    static int ReadAllOf(WavState& s, const PcmBlock& block);
    static int ReadBlocksOf(WavState& s, void* left, void* right) {
        return s.ReadBlocks(left, right);
    }

    int Read(PcmBlock& block) override {
        const SampleFormat f = block.Samples();
        if (f != SampleFormat::kU8 && f != SampleFormat::kS16)
            return readAllWide && block.HasPlanes() ? readAllWide(*this, block) : 0;
        if (block.Channels() > 2) return readAll && block.HasPlanes() ? readAll(*this, block) : 0;
        return readFrames ? readFrames(*this, block.planes[0], block.planes[1]) : 0;
    }
};

// Every channel into its plane, a cut last frame as above.
template <class S>
int WavState::ReadAllOf(WavState& s, const PcmBlock& block) {
    size_t got = s.ReadRaw(s.rawBytesPerRead);
    if (got < S::kBytes) return 0;
    const size_t frameBytes = S::kBytes * static_cast<size_t>(s.channels);
    const size_t frames = (got - S::kBytes) / frameBytes + 1;
    const int planes = std::min(block.Channels(), s.channels);
    for (int c = 0; c < planes; ++c) {
        auto* out = block.Plane<typename S::Out>(c);
        const size_t at = S::kBytes * static_cast<size_t>(c);
        const uint8_t* p = s.raw.data() + at;
        for (size_t f = 0; f < frames; ++f, p += frameBytes)
            out[f] = f * frameBytes + at + S::kBytes <= got ? S::Get(p) : S::kSilence;
    }
    return static_cast<int>(frames);
}

// Frame formats: channel 0 to left, channel 1 to right. A cut last frame delivers its whole
// samples; its missing ones are silence, and a fragment shorter than one sample is dropped.
template <class S>
int WavState::ReadFramesOf(WavState& s, void* left, void* right) {
    size_t got = s.ReadRaw(s.rawBytesPerRead);
    if (got < S::kBytes) return 0;
    const size_t frameBytes = S::kBytes * static_cast<size_t>(s.channels);
    const size_t frames = (got - S::kBytes) / frameBytes + 1;
    auto* l = static_cast<typename S::Out*>(left);
    auto* r = static_cast<typename S::Out*>(right);
    const uint8_t* p = s.raw.data();
    const bool stereo = s.outputChannels == 2;
    for (size_t f = 0; f < frames; ++f, p += frameBytes) {
        l[f] = S::Get(p);
        if (stereo) {
            size_t end = f * frameBytes + 2 * S::kBytes;
            r[f] = end <= got ? S::Get(p + S::kBytes) : S::kSilence;
        }
    }
    return static_cast<int>(frames);
}

bool WavState::ParseFormat(const uint8_t* body, size_t size, int& bitsPerSample) {
    if (size < 16) return false;
    formatTag = U16(body);
    channels = U16(body + 2);
    outputChannels = std::min(channels, 2);
    uint32_t rate = U32(body + 4);
    sampleRate = static_cast<int>(std::min<uint32_t>(rate, INT_MAX));
    blockAlign = U16(body + 12);
    bitsInFile = U16(body + 14);
    samplesPerBlock = 0;
    coef1.clear();
    coef2.clear();
    channelMask = 0;
    // Later stages divide by the rate and channel count.
    if (rate == 0 || rate > INT_MAX || channels == 0) return false;
    if (formatTag == kTagExtensible && size >= 40) {
        channelMask = U32(body + 20);
        // The subformat GUID begins with the format tag it stands for: float is float.
        if (U16(body + 24) == kTagFloat) formatTag = kTagFloat;
    }

    switch (formatTag) {
        case kTagPcm:
        case kTagExtensible:
            if (bitsInFile != 8 && bitsInFile != 16 && bitsInFile != 24 && bitsInFile != 32)
                return false;
            bitsPerSample = bitsInFile == 8 ? 8 : 16;
            return channels <= 8;
        case kTagFloat:
        case kTagAlaw:
        case kTagMulaw:
            bitsPerSample = 16;
            return channels <= 8;
        case kTagMsAdpcm: {
            if (size < 22 || channels > 2) return false;
            size_t extension = U16(body + 16);
            samplesPerBlock = U16(body + 18);
            size_t count = U16(body + 20);
            if (extension < 4 || count == 0 || count > kMaxMsCoefficients) return false;
            if (22 + 4 * count > size) return false;
            for (size_t i = 0; i < count; ++i) {
                coef1.push_back(S16(body + 22 + 4 * i));
                coef2.push_back(S16(body + 24 + 4 * i));
            }
            // The header holds two samples per channel; the codes the rest, two per byte.
            size_t header = 7 * static_cast<size_t>(channels);
            if (static_cast<size_t>(blockAlign) < header || samplesPerBlock < 2) return false;
            size_t capacity = (blockAlign - header) * 2 / channels + 2;
            if (static_cast<size_t>(samplesPerBlock) > capacity) return false;
            bitsPerSample = 16;
            return true;
        }
        case kTagImaAdpcm: {
            if (size < 20 || channels > 2) return false;
            if (U16(body + 16) < 2) return false;
            samplesPerBlock = U16(body + 18);
            size_t header = 4 * static_cast<size_t>(channels);
            if (static_cast<size_t>(blockAlign) < header || samplesPerBlock < 1) return false;
            if (samplesPerBlock > 1 && ImaCodeByte(samplesPerBlock - 1, channels - 1, channels) >=
                                           static_cast<size_t>(blockAlign))
                return false;
            bitsPerSample = 16;
            return true;
        }
        case kTagGsm:
            if (blockAlign != gsm::kMsBlockBytes || size < 20 || channels != 1) return false;
            if (U16(body + 16) < 2) return false;
            samplesPerBlock = U16(body + 18);
            if (samplesPerBlock != gsm::kMsBlockSamples) return false;
            bitsPerSample = 16;
            return true;
        default:
            return false;
    }
}

bool WavState::DecodeMsBlock() {
    const size_t c = static_cast<size_t>(channels);
    const uint8_t* b = raw.data();
    std::array<size_t, 2> predictor{};
    std::array<int64_t, 2> delta{}, s1{}, s2{};
    for (size_t ch = 0; ch < c; ++ch) {
        predictor[ch] = b[ch];
        // An index the file's table does not have: the block cannot be decoded.
        if (predictor[ch] >= coef1.size()) return false;
        delta[ch] = S16(b + c + 2 * ch);
        s1[ch] = S16(b + 3 * c + 2 * ch);
        s2[ch] = S16(b + 5 * c + 2 * ch);
        decoded[ch] = static_cast<int16_t>(s2[ch]);
        decoded[c + ch] = static_cast<int16_t>(s1[ch]);
    }
    const uint8_t* codes = b + 7 * c;
    const size_t total = c * (static_cast<size_t>(samplesPerBlock) - 2);
    for (size_t i = 0; i < total; ++i) {
        const size_t ch = i % c;
        const int code = (i % 2 == 0) ? codes[i / 2] >> 4 : codes[i / 2] & 0x0F;
        const int signedCode = code >= 8 ? code - 16 : code;
        const int64_t predicted =
            (s1[ch] * coef1[predictor[ch]] + s2[ch] * coef2[predictor[ch]]) / 256;
        const int16_t sample = Clamp16(predicted + delta[ch] * signedCode);
        delta[ch] = std::clamp<int64_t>(delta[ch] * kMsAdaptation[code] / 256, 16, kMsMaxDelta);
        s2[ch] = s1[ch];
        s1[ch] = sample;
        decoded[2 * c + i] = sample;
    }
    return true;
}

bool WavState::DecodeImaBlock() {
    const size_t c = static_cast<size_t>(channels);
    const uint8_t* b = raw.data();
    for (size_t ch = 0; ch < c; ++ch) {
        int sample = S16(b + 4 * ch);
        int index = std::min<int>(b[4 * ch + 2], 88);
        decoded[ch] = static_cast<int16_t>(sample);
        for (size_t k = 1; k < static_cast<size_t>(samplesPerBlock); ++k) {
            const uint8_t byte = b[ImaCodeByte(k, ch, c)];
            const int code = ((k - 1) % 2 == 0) ? byte & 0x0F : byte >> 4;
            decoded[k * c + ch] = ImaStep(code, sample, index);
        }
    }
    return true;
}

bool WavState::DecodeBlock() {
    switch (step) {
        case Step::MsAdpcm:
            return DecodeMsBlock();
        case Step::ImaAdpcm:
            return DecodeImaBlock();
        case Step::Gsm:
            return gsm && gsm->DecodeMsBlock(raw.data(), decoded.data());
        default:
            return false;
    }
}

int WavState::ReadBlocks(void* left, void* right) {
    auto* l = static_cast<int16_t*>(left);
    auto* r = static_cast<int16_t*>(right);
    const size_t oc = static_cast<size_t>(outputChannels);
    size_t delivered = 0;
    while (delivered < kFrames) {
        if (decodedIndex < decodedCount) {
            size_t n = std::min((decodedCount - decodedIndex) / oc, kFrames - delivered);
            const int16_t* src = decoded.data() + decodedIndex;
            for (size_t f = 0; f < n; ++f) {
                l[delivered + f] = src[f * oc];
                if (oc == 2) r[delivered + f] = src[f * oc + 1];
            }
            delivered += n;
            decodedIndex += n * oc;
            if (decodedIndex >= decodedCount) decodedIndex = decodedCount = 0;
            continue;
        }
        if (blocksEnded) break;
        // A block cut short (the data chunk's last, or a truncated file) is dropped.
        if (ReadRaw(rawBytesPerRead) < rawBytesPerRead || !DecodeBlock()) {
            blocksEnded = true;
            break;
        }
        decodedIndex = 0;
        decodedCount = decodedPerBlock;
    }
    return static_cast<int>(delivered);
}

// Walks the chunks up to `data`; only the fmt chunk's body is read, the others are skipped.
// Leaves the file at the first sample byte; offset is that byte's, dataSize what the header says.
bool FindData(WavState& s, uint64_t fileSize, int& bitsPerSample, uint64_t& offset,
              uint64_t& dataSize) {
    FILE* f = s.file.get();
    bool haveFormat = false;
    for (;;) {
        uint8_t chunk[8];
        if (std::fread(chunk, 1, 8, f) != 8) return false;
        offset += 8;
        const uint64_t size = U32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            dataSize = size;
            return haveFormat;
        }
        // A chunk running past the end of the file leaves no room for the data chunk.
        if (size > fileSize - std::min(offset, fileSize)) return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::vector<uint8_t> body(std::min<uint64_t>(size, kMaxFmtBytes));
            if (std::fread(body.data(), 1, body.size(), f) != body.size()) return false;
            if (!s.ParseFormat(body.data(), body.size(), bitsPerSample)) return false;
            haveFormat = true;
            if (size > body.size() &&
                fseeko(f, static_cast<off_t>(size - body.size()), SEEK_CUR) != 0)
                return false;
        } else if (size > 0 && fseeko(f, static_cast<off_t>(size), SEEK_CUR) != 0) {
            return false;
        }
        offset += size;
        // Pad bytes after odd-sized chunks (and writers that forgot them): the next chunk id
        // starts with a letter.
        int c;
        while ((c = std::fgetc(f)) != EOF && !IsAsciiLetter(c)) ++offset;
        if (c == EOF || std::ungetc(c, f) == EOF) return false;
    }
}

uint64_t CountFrames(const WavState& s) {
    switch (s.formatTag) {
        case kTagMsAdpcm:
        case kTagImaAdpcm:
            return static_cast<uint64_t>(s.samplesPerBlock) * s.length / s.blockAlign;
        case kTagGsm:
            return s.length * gsm::kMsBlockSamples / gsm::kMsBlockBytes;
        default:
            return s.bitsInFile ? s.length * 8 / s.bitsInFile / static_cast<uint64_t>(s.channels)
                                : 0;
    }
}

// The decode step of the format and its buffers; false when the file cannot be decoded.
bool ChooseDecoder(WavState& s) {
    const size_t channels = static_cast<size_t>(s.channels);
    switch (s.formatTag) {
        case kTagPcm:
        case kTagExtensible:
            s.step = Step::Frames;
            s.rawBytesPerRead = channels * kFrames * static_cast<size_t>(s.bitsInFile / 8);
            s.readFrames = s.bitsInFile == 8    ? &WavState::ReadFramesOf<Pcm8>
                           : s.bitsInFile == 16 ? &WavState::ReadFramesOf<Pcm16>
                           : s.bitsInFile == 24 ? &WavState::ReadFramesOf<Pcm24>
                                                : &WavState::ReadFramesOf<Pcm32>;
            s.readAll = s.bitsInFile == 8    ? &WavState::ReadAllOf<Pcm8>
                        : s.bitsInFile == 16 ? &WavState::ReadAllOf<Pcm16>
                        : s.bitsInFile == 24 ? &WavState::ReadAllOf<Pcm24>
                                             : &WavState::ReadAllOf<Pcm32>;
            s.readAllWide = s.bitsInFile == 24   ? &WavState::ReadAllOf<Pcm24Wide>
                            : s.bitsInFile == 32 ? &WavState::ReadAllOf<Pcm32Wide>
                                                 : nullptr;
            break;
        case kTagFloat:
            if (s.bitsInFile != 32 && s.bitsInFile != 64) return false;
            s.step = Step::Frames;
            s.rawBytesPerRead = channels * kFrames * static_cast<size_t>(s.bitsInFile / 8);
            s.readFrames = s.bitsInFile == 32 ? &WavState::ReadFramesOf<Float32>
                                              : &WavState::ReadFramesOf<Float64>;
            s.readAll =
                s.bitsInFile == 32 ? &WavState::ReadAllOf<Float32> : &WavState::ReadAllOf<Float64>;
            s.readAllWide = s.bitsInFile == 32 ? &WavState::ReadAllOf<Float32Wide>
                                               : &WavState::ReadAllOf<Float64Wide>;
            break;
        case kTagAlaw:
        case kTagMulaw:
            s.step = Step::Frames;
            s.rawBytesPerRead = channels * kFrames;
            s.readFrames = s.formatTag == kTagAlaw ? &WavState::ReadFramesOf<Alaw>
                                                   : &WavState::ReadFramesOf<Mulaw>;
            s.readAll =
                s.formatTag == kTagAlaw ? &WavState::ReadAllOf<Alaw> : &WavState::ReadAllOf<Mulaw>;
            break;
        case kTagMsAdpcm:
        case kTagImaAdpcm:
            s.step = s.formatTag == kTagMsAdpcm ? Step::MsAdpcm : Step::ImaAdpcm;
            s.rawBytesPerRead = static_cast<size_t>(s.blockAlign);
            s.decodedPerBlock = static_cast<size_t>(s.samplesPerBlock) * channels;
            s.readFrames = &WavState::ReadBlocksOf;
            break;
        case kTagGsm:
            s.gsm = gsm::CGsmDecoder::Create();
            if (!s.gsm) return false;  // without a decoder the file cannot be read at all
            s.step = Step::Gsm;
            s.rawBytesPerRead = gsm::kMsBlockBytes;
            s.decodedPerBlock = gsm::kMsBlockSamples;
            s.readFrames = &WavState::ReadBlocksOf;
            break;
        default:
            return false;
    }
    s.raw.assign(s.rawBytesPerRead, 0);
    s.decoded.assign(s.decodedPerBlock, 0);
    return true;
}

}  // namespace

int CWavReader::Open(const std::string& path, int /*renderRate*/) {
    Close();
    auto s = std::make_unique<WavState>();
    uint8_t header[12];
    uint64_t fileSize = 0;
    s->file = OpenRegularFile(path, header, sizeof header, fileSize);
    if (!s->file) return 0;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return 0;

    int bitsPerSample = 0;
    uint64_t offset = sizeof header;
    uint64_t dataSize = 0;
    if (!FindData(*s, fileSize, bitsPerSample, offset, dataSize)) return 0;
    // A size of 0 or 0xFFFFFFFF is a capture that never fixed its header (or a stream): the data
    // run to the end of the file, as they also do where the file is shorter than its header says.
    const uint64_t rest = fileSize - std::min(offset, fileSize);
    s->length = dataSize == 0 || dataSize == 0xFFFFFFFFu || dataSize > rest ? rest : dataSize;
    if (!ChooseDecoder(*s)) return 0;

    HeaderFacts facts;
    facts.length = s->length;
    facts.frames = CountFrames(*s);
    facts.bitrateBytes = s->length;
    facts.bitsPerFrame = static_cast<uint64_t>(s->bitsInFile) * static_cast<uint64_t>(s->channels);
    facts.sampleRate = s->sampleRate;
    facts.channels = s->channels;
    facts.outputChannels = s->outputChannels;
    facts.bitsPerSample = bitsPerSample;
    facts.holdsSampleBytes = fileSize > offset;  // offset: past the data chunk's header
    // The file's own width where the frames keep more than the 8/16-bit delivery does.
    if (s->readAllWide)
        facts.native = s->formatTag == kTagFloat ? SampleFormat::kF32
                       : s->bitsInFile == 24     ? SampleFormat::kS24
                                                 : SampleFormat::kS32;
    facts.channelMask = s->channelMask;
    facts.everyChannel = s->readAll != nullptr || s->channels <= 2;
    return Opened(std::move(s), facts);
}

}  // namespace brevimo
