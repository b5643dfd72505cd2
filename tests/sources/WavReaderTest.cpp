// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CWavReader against libsndfile as the independent decoder, plus hand-built files for the
// reader's own rules and for malformed input.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "sources/OwnReaders.h"
#include "sources/ReaderTestSupport.h"
#include "sources/SourceFactory.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::Bytes;
using test::DecodeCase;
using test::Delivered;
using test::OpenCase;
using test::ReadAll;
using test::ReadInto;
using test::Reference;
using test::Rule;
using test::TempDir;
using test::WriteFile;

// ---- fixtures --------------------------------------------------------------------------------

// A libsndfile subtype in a plain WAV file unless it names its container (WAVEX).
int WavFormat(int subtype) {
    // SF_FORMAT_TYPEMASK picks out the container bits: SF_FORMAT_WAVEX | SF_FORMAT_PCM_24 passes
    // unchanged, while a bare SF_FORMAT_PCM_16 becomes SF_FORMAT_WAV | SF_FORMAT_PCM_16.
    return (subtype & SF_FORMAT_TYPEMASK) ? subtype : SF_FORMAT_WAV | subtype;
}

// Byte-level WAV builder for files libsndfile will not write.
std::string Le16(int v) {
    // Writes the low byte first; the masks give two's complement for negative values, so -5
    // becomes FB FF.
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(uint32_t v) {
    // Writes the low half first, so the four bytes are little-endian.
    return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16));
}

// The size field counts the body only. An odd body gets the RIFF pad byte unless pad is false,
// which builds files that leave the pad byte out.
std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
    std::string c = id + Le32(static_cast<uint32_t>(body.size())) + body;
    if (pad && body.size() % 2) c += '\0';
    return c;
}
// Writes a size that need not match the body, for building headers that lie.
std::string ChunkSized(const std::string& id, uint32_t size, const std::string& body) {
    return id + Le32(size) + body;
}

std::string Fmt(int tag, int channels, uint32_t rate, int blockAlign, int bits,
                const std::string& extra = "") {
    // Builds the 16-byte core: tag, channels, rate, byte rate, block align and bits. The byte rate
    // is rate * blockAlign, so Fmt(1, 1, 8000, 2, 16) gives 16000. extra is appended as is, so a
    // caller must put its own extension size field first.
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) + Le16(blockAlign) +
           Le16(bits) + extra;
}

std::string Riff(const std::string& chunks) {
    // The RIFF size counts "WAVE" as well as the chunks, hence the extra 4.
    return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

std::string Samples16(const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += Le16(x);
    return s;
}

// Offset of a chunk's body in a RIFF file, walking by the sizes (for patching fixtures).
std::optional<size_t> ChunkBody(const std::string& bytes, const std::string& id) {
    // Starts past the 12-byte RIFF header and "WAVE", and stops once fewer than 8 bytes remain for
    // a chunk header.
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        // Reads the size little-endian, widening the top byte to 32 bits before its shift by 24 so
        // the result stays unsigned.
        uint32_t size = static_cast<uint8_t>(bytes[at + 4]) |
                        static_cast<uint8_t>(bytes[at + 5]) << 8 |
                        static_cast<uint8_t>(bytes[at + 6]) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 7])) << 24;
        if (bytes.compare(at, 4, id) == 0) return at + 8;
        // Skips the header, the body and an odd body's pad byte, so a size of 3 moves on 12 bytes.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// Overwrites two bytes in place and leaves the string's length unchanged.
void Patch16(std::string& bytes, size_t at, int v) {
    bytes.replace(at, 2, Le16(v));
}

// ---- every encoding libsndfile writes, against its own decoding ------------------------------

struct EncodingCase {
    const char* name;
    int subtype;
    int channels;
    int rate;
    Rule rule;
    // The fmt tag libsndfile must have written, checked before any decoding starts.
    int formatTag;
    // The largest difference allowed, in 16-bit steps, from the value the Rule expects.
    int tolerance = 0;
    bool blocks = false;  // whole blocks: padding of the last block may follow
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class WavEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(WavEncodings, DecodesLikeTheReferenceDecoder) {
    const EncodingCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "in.wav";
    const int frames = 5000;  // several Read calls and several codec blocks
    ASSERT_TRUE(test::WriteWithSndfile(path, WavFormat(c.subtype), c.channels, c.rate,
                                       test::MakeSignal(frames, c.channels)));
    const std::string bytes = test::ReadFile(path);
    auto fmt = ChunkBody(bytes, "fmt ");
    auto data = ChunkBody(bytes, "data");
    ASSERT_TRUE(fmt && data);
    // The first two bytes of the fmt body, read little-endian, are the format tag: 0xFFFE for the
    // extensible case and 1 for plain PCM.
    ASSERT_EQ(static_cast<uint8_t>(bytes[*fmt]) | static_cast<uint8_t>(bytes[*fmt + 1]) << 8,
              c.formatTag);
    // The data chunk's size field is the four bytes just before its body.
    const uint64_t dataBytes = static_cast<uint8_t>(bytes[*data - 4]) |
                               static_cast<uint8_t>(bytes[*data - 3]) << 8 |
                               static_cast<uint8_t>(bytes[*data - 2]) << 16 |
                               static_cast<uint64_t>(static_cast<uint8_t>(bytes[*data - 1])) << 24;

    Reference ref = test::ReadWithSndfile(path);
    ASSERT_EQ(ref.channels, c.channels);
    const size_t refFrames = ref.shorts.size() / c.channels;
    // libsndfile must decode at least the frames written; block formats may give more.
    ASSERT_GE(refFrames, static_cast<size_t>(frames));

    CWavReader reader;
    ASSERT_EQ(reader.Open(path, 0), 1);
    EXPECT_EQ(reader.GetChannels(), c.channels);
    // Output is capped at two channels, so the six-channel file delivers two.
    EXPECT_EQ(reader.GetOutputChannels(), std::min(c.channels, 2));
    EXPECT_EQ(reader.GetSampleRate(), c.rate);
    // Only unsigned 8-bit data comes out as 8 bits; every other encoding comes out as 16 bits.
    EXPECT_EQ(reader.GetBitsPerSample(), c.rule == Rule::Unsigned8 ? 8 : 16);
    // GetLength counts data bytes, not frames, and ReadAll's final position must reach that same
    // count.
    EXPECT_EQ(reader.GetLength(), dataBytes);
    EXPECT_EQ(reader.GetPosition(), 0u);
    // Block formats count whole blocks, so the duration may round either way by a second.
    EXPECT_NEAR(reader.GetDuration(), frames / c.rate, 1);

    Delivered d = ReadAll(reader);
    EXPECT_TRUE(d.contractKept);
    EXPECT_EQ(d.lastPosition, dataBytes);
    if (c.blocks) {
        // No fact chunk is read: the padded tail of the last block comes out too.
        EXPECT_GE(d.left.size(), refFrames);
        EXPECT_LT(d.left.size(), refFrames + 2048);
    } else {
        EXPECT_EQ(d.left.size(), refFrames);
    }
    // Right holds one value per left value when there are two or more channels, and stays empty
    // for mono.
    EXPECT_EQ(d.right.size(), c.channels >= 2 ? d.left.size() : 0u);

    // Right is compared with channel 1, so the six-channel case checks only channels 0 and 1.
    test::ExpectMatches(d, ref, c.rule, refFrames, 1, c.tolerance);
}

// The fifth number in each case is the fmt tag the encoding must carry. Only the MS ADPCM cases
// allow a difference, of 128; all the others must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Libsndfile, WavEncodings,
    ::testing::Values(
        EncodingCase{"U8Mono", SF_FORMAT_PCM_U8, 1, 22050, Rule::Unsigned8, 1},
        EncodingCase{"U8Stereo", SF_FORMAT_PCM_U8, 2, 22050, Rule::Unsigned8, 1},
        EncodingCase{"Pcm16Mono", SF_FORMAT_PCM_16, 1, 44100, Rule::Exact, 1},
        EncodingCase{"Pcm16Stereo", SF_FORMAT_PCM_16, 2, 44100, Rule::Exact, 1},
        // Channels 0 and 1 of six; GetChannels still says six.
        EncodingCase{"Pcm16SixChannels", SF_FORMAT_PCM_16, 6, 48000, Rule::Exact, 1},
        EncodingCase{"ExtensiblePcm24Stereo", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 96000,
                     Rule::Top16, 0xFFFE},
        EncodingCase{"Pcm24Mono", SF_FORMAT_PCM_24, 1, 48000, Rule::Top16, 1},
        EncodingCase{"Pcm24Stereo", SF_FORMAT_PCM_24, 2, 48000, Rule::Top16, 1},
        EncodingCase{"Pcm32Stereo", SF_FORMAT_PCM_32, 2, 44100, Rule::Top16, 1},
        EncodingCase{"FloatMono", SF_FORMAT_FLOAT, 1, 44100, Rule::FloatScale, 3},
        EncodingCase{"FloatStereo", SF_FORMAT_FLOAT, 2, 44100, Rule::FloatScale, 3},
        EncodingCase{"DoubleStereo", SF_FORMAT_DOUBLE, 2, 44100, Rule::FloatScale, 3},
        EncodingCase{"AlawMono", SF_FORMAT_ALAW, 1, 8000, Rule::Exact, 6},
        EncodingCase{"AlawStereo", SF_FORMAT_ALAW, 2, 8000, Rule::Exact, 6},
        EncodingCase{"UlawStereo", SF_FORMAT_ULAW, 2, 8000, Rule::Exact, 7},
        EncodingCase{"UlawThreeChannels", SF_FORMAT_ULAW, 3, 8000, Rule::Exact, 7},
        EncodingCase{"ImaMono", SF_FORMAT_IMA_ADPCM, 1, 22050, Rule::Exact, 17, 0, true},
        EncodingCase{"ImaStereo", SF_FORMAT_IMA_ADPCM, 2, 44100, Rule::Exact, 17, 0, true},
        // libsndfile floors the prediction (a shift) where the reader divides toward zero
        // as the format's reference decoder does; the off-by-one steps add up within
        // a block (each block restarts from exact header samples) to some tens.
        EncodingCase{"MsMono", SF_FORMAT_MS_ADPCM, 1, 22050, Rule::Exact, 2, 128, true},
        EncodingCase{"MsStereo", SF_FORMAT_MS_ADPCM, 2, 44100, Rule::Exact, 2, 128, true},
        EncodingCase{"GsmMono", SF_FORMAT_GSM610, 1, 8000, Rule::Exact, 49, 0, true}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- the reader's own rules, on hand-built files ----------------------------------------------

std::string F32(float x) {
    // Returns the float's bit pattern, low byte first.
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return Le32(b);
}
std::string F64(double x) {
    uint64_t b;
    std::memcpy(&b, &x, 8);
    // The low word goes first, so all eight bytes are little-endian.
    return Le32(static_cast<uint32_t>(b)) + Le32(static_cast<uint32_t>(b >> 32));
}
std::string Pcm16File(int channels, const std::vector<int>& samples) {
    // Builds 16-bit PCM at 8000 Hz with a block align of 2 bytes per channel.
    return Riff(Chunk("fmt ", Fmt(1, channels, 8000, 2 * channels, 16)) +
                Chunk("data", Samples16(samples)));
}

// Microsoft ADPCM fmt body with the given predictor pairs.
std::string MsFmt(int channels, int blockAlign, int samplesPerBlock,
                  const std::vector<std::pair<int, int>>& coefs) {
    // The extension holds samples per block, the coefficient count, then each pair; with two pairs
    // it is 4 + 8 = 12 bytes.
    std::string ext = Le16(samplesPerBlock) + Le16(static_cast<int>(coefs.size()));
    for (auto [a, b] : coefs) ext += Le16(a) + Le16(b);
    // Uses tag 2 with 4 bits per sample, writing the extension size first as the extension's own
    // length.
    return Fmt(2, channels, 8000, blockAlign, 4, Le16(static_cast<int>(ext.size())) + ext);
}
std::string ImaFmt(int channels, int blockAlign, int samplesPerBlock) {
    // Uses tag 17 with 4 bits and a 2-byte extension that holds samples per block.
    return Fmt(17, channels, 8000, blockAlign, 4, Le16(2) + Le16(samplesPerBlock));
}
std::string GsmFmt(int channels, int blockAlign, int samplesPerBlock) {
    // Uses tag 49 with 0 bits and a 2-byte extension that holds samples per block.
    return Fmt(49, channels, 8000, blockAlign, 0, Le16(2) + Le16(samplesPerBlock));
}

// Mono block: predictor, delta, sample1, sample2, then the codes.
std::string MsMonoBlock(int predictor, int delta, int s1, int s2, const std::string& codes) {
    // The seven header bytes are one for the predictor, then three 16-bit values. The expected
    // outputs show the second stored sample delivered first: an s1 of -3 and an s2 of 5 come out
    // as 5, -3.
    return Bytes({predictor}) + Le16(delta) + Le16(s1) + Le16(s2) + codes;
}

// In Pcm24KeepsTopBytes, 80 FF FF is 0xFFFF80, whose top 16 bits give -1, where rounding would
// give 0. 00 00 80 and FF FF 7F give -32768 and 32767, and the samples alternate left, right.
std::vector<DecodeCase> DecodeCases() {
    // With two predictors, index 2 in the third block lies outside the table. The first block has
    // align 9 (7 header plus 2 code bytes) and 6 samples. Code 0 from the high nibble of 0x07
    // gives -1. Code 7 then predicts -1 * 128 / 256 = 0, and with delta held at 16 adds 7 * 16,
    // giving 112.
    const std::vector<std::pair<int, int>> msCoefs = {{128, 0}, {256, 0}};
    // The float expectations follow x * 2147483647, truncated, then shifted right by 16. So 0.5
    // gives 1073741823 >> 16 = 16383, and -0.5 gives -16384 because the shift rounds down. -1e-300
    // truncates to 0 before the shift.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The extensible float case carries an extension size of 22, 32 valid bits and channel mask 4.
    // Then comes a sub-format whose leading four bytes hold 3, the float tag.
    const float inf = std::numeric_limits<float>::infinity();
    // In ImaIndexClamped, block align 8 is a 4-byte header plus 4 code bytes. With the index
    // clamped to 88, whose step is 32767, low code 1 adds 32767 >> 3 plus 32767 >> 2, that is 4095
    // + 8191 = 12286. In CutPcm24Sample, 00 01 00 is 0x000100 with top bits 1, and the seventh
    // byte is dropped.
    return {
        // Bytes 1 and 2 of each sample; a rounding decoder would give 0 for the second.
        {"Pcm24KeepsTopBytes",
         Riff(Chunk("fmt ", Fmt(1, 2, 8000, 6, 24)) +
              Chunk("data", Bytes({0xFF, 0x34, 0x12, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0xFF,
                                   0x7F}))),
         {0x1234, -32768},
         {-1, 32767}},
        {"Pcm32KeepsTopHalf",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 4, 32)) +
              Chunk("data", Le32(0x1234FFFF) + Le32(0xFFFF8000))),
         {0x1234, -1}},
        {"Pcm8StaysUnsigned",
         Riff(Chunk("fmt ", Fmt(1, 2, 8000, 2, 8)) + Chunk("data", Bytes({0, 255, 128, 7}))),
         {0, 128},
         {255, 7},
         8},
        // Full scale both ways; beyond it and infinities clamp; NaN is silence.
        {"Float32Clamps",
         Riff(Chunk("fmt ", Fmt(3, 1, 8000, 4, 32)) +
              Chunk("data", F32(1.0f) + F32(-1.0f) + F32(2.0f) + F32(-2.0f) + F32(nan) + F32(0.5f) +
                                F32(-0.5f) + F32(inf) + F32(-inf) + F32(1.0000001f))),
         {32767, -32768, 32767, -32768, 0, 16383, -16384, 32767, -32768, 32767}},
        {"Float64Clamps",
         Riff(Chunk("fmt ", Fmt(3, 2, 8000, 16, 64)) +
              Chunk("data", F64(1.0) + F64(-1.0) + F64(2.0) + F64(-2.0) + F64(nan) + F64(0.5) +
                                F64(1e300) + F64(-1e-300))),
         {32767, 32767, 0, 32767},
         {-32768, -32768, 16383, 0}},
        // A float sub-format is float: its bits read as integers would be loud noise.
        {"ExtensibleFloatReadAsFloat",
         Riff(Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 4, 32,
                                Le16(22) + Le16(32) + Le32(4) + Le32(3) +
                                    Bytes({0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00,
                                           0x38, 0x9B, 0x71}))) +
              Chunk("data", F32(1.0f) + F32(-1.0f) + F32(0.5f))),
         {32767, -32768, 16383}},
        // A capture that never fixed its header: data size 0 runs to the end of the file.
        {"DataSizeZeroReadsToEnd",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)) + ChunkSized("data", 0, Samples16({1, 2, 3}))),
         {1, 2, 3}},
        {"OddListChunkWithPadByte",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)) + Chunk("LIST", "abc") +
              Chunk("data", Samples16({5, -5}))),
         {5, -5}},
        {"OddListChunkWithoutPadByte",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)) + Chunk("LIST", "abc", false) +
              Chunk("data", Samples16({5, -5}))),
         {5, -5}},
        {"OddFmtChunkAndJunkFirst",
         Riff(Chunk("JUNK", std::string(7, '\0')) + Chunk("fmt ", Fmt(1, 1, 8000, 2, 16, "x")) +
              Chunk("data", Samples16({9}))),
         {9}},
        // A cut last frame: its whole samples come out, the missing one is silence, and a
        // fragment of a sample is dropped.
        {"CutStereoFrame",
         Riff(Chunk("fmt ", Fmt(1, 2, 8000, 4, 16)) + Chunk("data", Samples16({1, 2, 3}))),
         {1, 3},
         {2, 0}},
        {"CutPcm24Sample",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 3, 24)) + Chunk("data", Bytes({0, 1, 0, 0, 2, 0, 0}))),
         {1, 2}},
        // Prediction divides toward zero (-3 * 128 / 256 is -1), the delta never drops below
        // 16, and samples clamp to 16 bits. The third block names a predictor the table lacks:
        // the stream ends there.
        {"MsAdpcmBlocks",
         Riff(Chunk("fmt ", MsFmt(1, 9, 6, msCoefs)) +
              Chunk("data", MsMonoBlock(0, 16, -3, 5, Bytes({0x07, 0x8F})) +
                                MsMonoBlock(1, 30000, 30000, 0, Bytes({0x78, 0x00})) +
                                MsMonoBlock(2, 16, 0, 0, Bytes({0, 0})))),
         {5, -3, -1, 112, -248, -238, 0, 30000, 32767, -32768, -32768, -32768}},
        // A step index above 88 is taken as 88; codes are read low nibble first.
        {"ImaIndexClamped",
         Riff(Chunk("fmt ", ImaFmt(1, 8, 3)) +
              Chunk("data", Le16(0) + Bytes({200, 0}) + Bytes({0x91, 0, 0, 0}))),
         {0, 12286, 1114}},
    };
}

class WavReaderDecodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(WavReaderDecodes, HandBuiltFile) {
    // Each DecodeCase is written as in.wav and decoded by a fresh CWavReader.
    test::ExpectDecodes<CWavReader>(GetParam(), "in.wav");
}

INSTANTIATE_TEST_SUITE_P(Rules, WavReaderDecodes, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- malformed and unsupported files ----------------------------------------------------------

std::vector<OpenCase> OpenCases() {
    // Mono 16-bit PCM at 8000 Hz: the valid core that most refusals change in a single field.
    const std::string pcm = Chunk("fmt ", Fmt(1, 1, 8000, 2, 16));
    const std::string data = Chunk("data", Samples16({1, 2, 3, 4}));
    // Seven predictor pairs for the MS ADPCM cases; the 257 pairs in tooMany must be refused.
    const std::vector<std::pair<int, int>> seven = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                    {240, 0}, {460, -208}, {392, -232}};
    std::vector<std::pair<int, int>> tooMany(257, {256, 0});
    // MS ADPCM mono, block align 256: 7 header bytes, 249 code bytes, 2 + 498 samples.
    const std::string msData = Chunk("data", std::string(256, '\0'));
    std::string msCoefsPastChunk = MsFmt(1, 256, 500, seven);
    // Dropping the last 4 bytes removes the seventh pair while the count still says seven.
    msCoefsPastChunk.resize(msCoefsPastChunk.size() - 4);
    std::string msShortExtension = MsFmt(1, 256, 500, seven);
    // Offset 16 is the extension size right after the 16-byte core, and 3 is less than the
    // extension holds.
    Patch16(msShortExtension, 16, 3);
    // IMA mono in 256 bytes has a 4-byte header and 252 code bytes, giving 1 + 504 = 505 samples.
    // Stereo has 8 header bytes and 124 code bytes per channel, giving 1 + 248 = 249 samples. So
    // 506 and 250 are refused.
    const std::string imaData = Chunk("data", std::string(256, '\0'));
    // GSM uses 65-byte blocks of 320 samples, so 319 samples, a block align of 64 and stereo are
    // all refused.
    const std::string gsmData = Chunk("data", std::string(65, '\0'));
    std::string gsmShortExtension = GsmFmt(1, 65, 320);
    // The GSM extension size becomes 1, below the 2 bytes the extension holds.
    Patch16(gsmShortExtension, 16, 1);
    // MS ADPCM stereo at align 13 is refused because its two channel headers need 14 bytes. PCM
    // and A-law take up to eight channels and refuse nine or none.
    return {
        {"Pcm16", Riff(pcm + data), true},
        {"EmptyFile", "", false},
        {"NotRiff", "RIFX" + Riff(pcm + data).substr(4), false},
        {"NotWave", Riff(pcm + data).replace(8, 4, "AVI "), false},
        {"DataBeforeFmt", Riff(data + pcm), false},
        {"NoDataChunk", Riff(pcm), false},
        {"NoFmtChunk", Riff(data), false},
        {"FmtShorterThanCore", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16).substr(0, 14)) + data),
         false},
        {"FmtSizePastEnd", Riff(ChunkSized("fmt ", 0xFFFFFFF0u, Fmt(1, 1, 8000, 2, 16)) + data),
         false},
        {"ListSizePastEnd", Riff(pcm + ChunkSized("LIST", 0x7FFFFFF0u, "INFO") + data), false},
        {"ChunkHeaderCut", Riff(pcm + "da"), false},
        {"Pcm12Bits", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 12)) + data), false},
        {"PcmEightChannels", Riff(Chunk("fmt ", Fmt(1, 8, 8000, 16, 16)) + data), true},
        {"PcmNineChannels", Riff(Chunk("fmt ", Fmt(1, 9, 8000, 18, 16)) + data), false},
        {"PcmNoChannels", Riff(Chunk("fmt ", Fmt(1, 0, 8000, 2, 16)) + data), false},
        {"SampleRateZero", Riff(Chunk("fmt ", Fmt(1, 1, 0, 2, 16)) + data), false},
        {"Float16Bits", Riff(Chunk("fmt ", Fmt(3, 1, 8000, 2, 16)) + data), false},
        {"FloatNineChannels", Riff(Chunk("fmt ", Fmt(3, 9, 8000, 36, 32)) + data), false},
        {"AlawEightChannels", Riff(Chunk("fmt ", Fmt(6, 8, 8000, 8, 8)) + data), true},
        {"AlawNineChannels", Riff(Chunk("fmt ", Fmt(6, 9, 8000, 9, 8)) + data), false},
        {"MulawNoChannels", Riff(Chunk("fmt ", Fmt(7, 0, 8000, 1, 8)) + data), false},
        {"Mp3Tag", Riff(Chunk("fmt ", Fmt(0x55, 1, 8000, 1, 0, Le16(0))) + data), false},
        {"MsAdpcm", Riff(Chunk("fmt ", MsFmt(1, 256, 500, seven)) + msData), true},
        {"MsAdpcmSamplesPerBlockPastBlock", Riff(Chunk("fmt ", MsFmt(1, 256, 501, seven)) + msData),
         false},
        {"MsAdpcmOneSamplePerBlock", Riff(Chunk("fmt ", MsFmt(1, 256, 1, seven)) + msData), false},
        {"MsAdpcmBlockAlignZero", Riff(Chunk("fmt ", MsFmt(1, 0, 2, seven)) + msData), false},
        {"MsAdpcmBlockShorterThanHeader", Riff(Chunk("fmt ", MsFmt(2, 13, 2, seven)) + msData),
         false},
        {"MsAdpcmThreeChannels", Riff(Chunk("fmt ", MsFmt(3, 768, 500, seven)) + msData), false},
        {"MsAdpcmNoCoefficients", Riff(Chunk("fmt ", MsFmt(1, 256, 500, {})) + msData), false},
        {"MsAdpcm257Coefficients", Riff(Chunk("fmt ", MsFmt(1, 256, 500, tooMany)) + msData),
         false},
        {"MsAdpcmCoefficientsPastChunk", Riff(Chunk("fmt ", msCoefsPastChunk) + msData), false},
        {"MsAdpcmShortExtension", Riff(Chunk("fmt ", msShortExtension) + msData), false},
        {"Ima", Riff(Chunk("fmt ", ImaFmt(1, 256, 505)) + imaData), true},
        {"ImaStereo", Riff(Chunk("fmt ", ImaFmt(2, 256, 249)) + imaData), true},
        {"ImaSamplesPerBlockPastBlock", Riff(Chunk("fmt ", ImaFmt(1, 256, 506)) + imaData), false},
        {"ImaStereoSamplesPerBlockPastBlock", Riff(Chunk("fmt ", ImaFmt(2, 256, 250)) + imaData),
         false},
        {"ImaNoSamplesPerBlock", Riff(Chunk("fmt ", ImaFmt(1, 256, 0)) + imaData), false},
        {"ImaBlockAlignZero", Riff(Chunk("fmt ", ImaFmt(1, 0, 1)) + imaData), false},
        {"ImaThreeChannels", Riff(Chunk("fmt ", ImaFmt(3, 768, 505)) + imaData), false},
        {"ImaShortExtension",
         Riff(Chunk("fmt ", Fmt(17, 1, 8000, 256, 4, Le16(1) + Le16(505))) + imaData), false},
        {"Gsm", Riff(Chunk("fmt ", GsmFmt(1, 65, 320)) + gsmData), true},
        {"GsmSamplesPerBlock319", Riff(Chunk("fmt ", GsmFmt(1, 65, 319)) + gsmData), false},
        {"GsmBlockAlign64", Riff(Chunk("fmt ", GsmFmt(1, 64, 320)) + gsmData), false},
        {"GsmStereo", Riff(Chunk("fmt ", GsmFmt(2, 65, 320)) + gsmData), false},
        {"GsmShortExtension", Riff(Chunk("fmt ", gsmShortExtension) + gsmData), false},
        {"GsmFmtWithoutExtension", Riff(Chunk("fmt ", GsmFmt(1, 65, 320).substr(0, 16)) + gsmData),
         false},
    };
}

class WavReaderOpens : public ::testing::TestWithParam<OpenCase> {};

TEST_P(WavReaderOpens, OpensOrRefusesCleanly) {
    // Each OpenCase runs through a fresh CWavReader as in.wav, and the file must come back
    // unchanged.
    test::ExpectOpensOrRefusesCleanly<CWavReader>(GetParam(), "in.wav");
}

INSTANTIATE_TEST_SUITE_P(Files, WavReaderOpens, ::testing::ValuesIn(OpenCases()),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A data chunk claiming far more than the file holds: read until the file ends, then stop.
TEST(WavReaderHostile, HugeDataSizeReadsWhatIsThere) {
    TempDir dir;
    // 0xFFFFFFFF claims about 4 GiB where only 8 bytes follow.
    WriteFile(dir / "in.wav", Riff(Chunk("fmt ", Fmt(1, 2, 8000, 4, 16)) +
                                   ChunkSized("data", 0xFFFFFFFFu, Samples16({1, 2, 3, 4}))));
    CWavReader reader;
    ASSERT_EQ(reader.Open(dir / "in.wav", 0), 1);
    EXPECT_EQ(reader.GetLength(), 8u) << "the length is what the file holds, not 4 GiB";
    // ReadAll is capped at 10 calls, so a reader that never ends still lets the test finish.
    Delivered d = ReadAll(reader, 10);
    EXPECT_EQ(d.left, (std::vector<int>{1, 3}));
    EXPECT_EQ(d.right, (std::vector<int>{2, 4}));
}

// Every cut of a real file of each encoding opens or fails cleanly and reads to an end (the
// sanitizers catch any stray access).
TEST(WavReaderHostile, TruncatedFilesOfEveryEncoding) {
    TempDir dir;
    const int subtypes[] = {SF_FORMAT_PCM_U8,   SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                            SF_FORMAT_PCM_32,   SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE,
                            SF_FORMAT_ALAW,     SF_FORMAT_ULAW,   SF_FORMAT_IMA_ADPCM,
                            SF_FORMAT_MS_ADPCM, SF_FORMAT_GSM610};
    for (int subtype : subtypes) {
        // GSM is written mono, since GSM stereo is refused above.
        const int channels = subtype == SF_FORMAT_GSM610 ? 1 : 2;
        const std::string full = dir / "full.wav";
        ASSERT_TRUE(test::WriteWithSndfile(full, WavFormat(subtype), channels, 8000,
                                           test::MakeSignal(700, channels)));
        // full.wav is rewritten for each subtype, and every cut goes to cut.wav.
        const std::string bytes = test::ReadFile(full);
        auto data = ChunkBody(bytes, "data");
        ASSERT_TRUE(data);
        // A cut must reach the data body to open. Every byte through 80 into the data is tried as
        // a cut, and the 2048-frame limit allows for the 700 frames written plus a padded last
        // block.
        test::ExpectEveryCutOpensOrFailsCleanly<CWavReader>(
            dir, "cut.wav", bytes, *data, *data + 80, 2048, "subtype " + std::to_string(subtype));
    }
}

struct FactsCase {
    const char* name;
    std::string file;
    uint64_t length;
    int duration;
    // Kilobits per second, computed as bytes / (seconds * 125) since 125 bytes make 1000 bits.
    int bitrate;
};

TEST(WavReaderFacts, LengthDurationAndBitrate) {
    const std::string stereo16 = Chunk("fmt ", Fmt(1, 2, 8000, 4, 16));
    // 112000 bytes at 32000 bytes a second is 3.5 s, so 3 seconds, and 112000 / 375 = 298. 100
    // mono frames are 200 bytes and 0 s, so 8000 * 16 / 1000 = 128. 40 IMA blocks hold 20200
    // samples, 2 s, and 10240 / 250 = 40. 50 GSM blocks hold 16000 samples, 2 s, and 3250 / 250 =
    // 13.
    const FactsCase cases[] = {
        // 3.5 s: whole seconds, and the bit rate from the data bytes over them.
        {"Pcm16Stereo", Riff(stereo16 + Chunk("data", std::string(112000, '\0'))), 112000, 3,
         112000 / (3 * 125)},
        // Under a second: the bit rate from the format instead.
        {"ShortPcm16Mono", Pcm16File(1, std::vector<int>(100, 0)), 200, 0, 128},
        {"Ima",
         Riff(Chunk("fmt ", ImaFmt(1, 256, 505)) + Chunk("data", std::string(256 * 40, '\0'))),
         256 * 40, 505 * 40 / 8000, 256 * 40 / (2 * 125)},
        {"Gsm", Riff(Chunk("fmt ", GsmFmt(1, 65, 320)) + Chunk("data", std::string(65 * 50, '\0'))),
         65 * 50, 2, 65 * 50 / (2 * 125)},
    };
    for (const FactsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "in.wav", c.file);
        CWavReader reader;
        ASSERT_EQ(reader.Open(dir / "in.wav", 0), 1);
        EXPECT_EQ(reader.GetLength(), c.length);
        EXPECT_EQ(reader.GetDuration(), c.duration);
        EXPECT_EQ(reader.GetBitrate(), c.bitrate);
        // Every case here, mono or stereo, reports channel mode 4.
        EXPECT_EQ(reader.GetChannelMode(), 4);
    }
}

// ---- lifecycle and factory --------------------------------------------------------------------

TEST(WavReaderLifecycle, CloseResetsAndReopenStartsOver) {
    TempDir dir;
    WriteFile(dir / "a.wav", Pcm16File(2, {1, 2, 3, 4}));
    WriteFile(dir / "b.wav", Pcm16File(1, {7, 8, 9}));
    CWavReader reader;
    // Runs before any Open, so the refusals are checked on a fresh reader.
    test::ExpectNothingOpensBeforeAFile(reader, dir, "missing.wav");
    uint8_t left[2304], right[2304];

    ASSERT_EQ(reader.Open(dir / "a.wav", 0), 1);
    // a.wav holds two stereo frames, and both come in the first read.
    EXPECT_EQ(ReadInto(reader, left, right), 2);
    // Opening again closes the first file and starts from the second one's facts.
    ASSERT_EQ(reader.Open(dir / "b.wav", 0), 1);
    EXPECT_EQ(reader.GetChannels(), 1);
    EXPECT_EQ(reader.GetPosition(), 0u);
    EXPECT_EQ(ReadAll(reader).left, (std::vector<int>{7, 8, 9}));
    // Closing after reading must reset the facts the second file set.
    test::ExpectClosedTwiceIsEmpty(reader);
}

// The reader is the last resort for .wav files: the factory reaches it when the library
// sources before it are absent (or refuse the file).
TEST(WavReaderFactory, OpensWavThroughTheFactory) {
    TempDir dir;
    // An upper-case extension must still map to the WAV code.
    const std::string path = dir / "Song.WAV";
    ASSERT_TRUE(test::WriteWithSndfile(path, WavFormat(SF_FORMAT_IMA_ADPCM), 2, 22050,
                                       test::MakeSignal(3000, 2)));
    SourceMakers makers = DefaultSourceMakers();
    // With the library sources removed, the WAV reader is the only one left for a .wav name.
    makers.bass = makers.ffmpeg = makers.ffmpegProbe = nullptr;
    for (bool forConversion : {false, true}) {
        auto source = OpenAudioSource(path, GetInputTypeCode(path), 0, forConversion, makers);
        ASSERT_NE(source, nullptr);
        EXPECT_NE(dynamic_cast<CWavReader*>(source.get()), nullptr);
        EXPECT_EQ(source->GetSampleRate(), 22050);
        // At least the 3000 frames written come out, since IMA blocks may add a padded tail.
        EXPECT_GE(ReadAll(*source).left.size(), 3000u);
    }
    WriteFile(dir / "bad.wav", "RIFF\x04\0\0\0WAVE");
    // The default makers, library sources included, must all refuse this file, so the factory
    // returns null.
    EXPECT_EQ(OpenAudioSource(dir / "bad.wav", kInputWav, 0, true), nullptr);
}

}  // namespace
}  // namespace brevimo
