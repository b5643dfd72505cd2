// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CAiffReader against libsndfile as the independent decoder, plus hand-built files for the
// reader's own rules and for malformed input.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>
#include <optional>

#include "sources/OwnReaders.h"
#include "sources/ReaderTestSupport.h"
#include "sources/SourceFactory.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::Be16;
using test::Be32;
using test::BeF32;
using test::BeF64;
using test::Bytes;
using test::DecodeCase;
using test::Delivered;
using test::OpenCase;
using test::ReadAll;
using test::ReadBe32;
using test::ReadInto;
using test::Reference;
using test::Rule;
using test::TempDir;
using test::WriteFile;

// ---- byte-level AIFF builder -------------------------------------------------------------------

// IEEE 754 80-bit extended, big-endian, from a double (finite values only).
std::string Extended(double v) {
    std::string s(10, '\0');
    if (v == 0) return s;
    int sign = v < 0 ? 0x8000 : 0;
    int e;
    double m = std::frexp(std::fabs(v), &e);  // v = m * 2^e, 0.5 <= m < 1
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    int exponent = e - 1 + 16383;
    s = Be16(sign | exponent);
    for (int i = 7; i >= 0; --i) s += static_cast<char>((mantissa >> (8 * i)) & 0xFF);
    return s;
}
// Infinity and NaN: all-ones exponent.
std::string ExtendedSpecial(bool nan) {
    return Bytes({0x7F, 0xFF, 0x80, nan ? 0x40 : 0, 0, 0, 0, 0, 0, 0});
}

std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
    std::string c = id + Be32(static_cast<uint32_t>(body.size())) + body;
    if (pad && body.size() % 2) c += '\0';
    return c;
}
std::string ChunkSized(const std::string& id, uint32_t size, const std::string& body) {
    return id + Be32(size) + body;
}

std::string CommBody(int channels, uint32_t frames, int bits, const std::string& rate) {
    return Be16(channels) + Be32(frames) + Be16(bits) + rate;
}
std::string Comm(int channels, uint32_t frames, int bits, double rate = 8000) {
    return Chunk("COMM", CommBody(channels, frames, bits, Extended(rate)));
}
// AIFF-C COMM with a compression type and an empty name.
std::string CommC(int channels, uint32_t frames, int bits, const std::string& type,
                  double rate = 8000) {
    return Chunk("COMM", CommBody(channels, frames, bits, Extended(rate)) + type + Bytes({0, 0}));
}
std::string Ssnd(const std::string& data, uint32_t offset = 0) {
    return Chunk("SSND", Be32(offset) + Be32(0) + std::string(offset, 'x') + data);
}
std::string Form(const std::string& type, const std::string& chunks) {
    return "FORM" + Be32(static_cast<uint32_t>(chunks.size() + 4)) + type + chunks;
}
std::string Aiff(const std::string& chunks) {
    return Form("AIFF", chunks);
}
std::string Aifc(const std::string& chunks) {
    return Form("AIFC", Chunk("FVER", Be32(0xA2805140)) + chunks);
}

std::string Samples16(const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += Be16(x);
    return s;
}

// Offset of a chunk's body, walking by the sizes.
std::optional<size_t> ChunkBody(const std::string& bytes, const std::string& id) {
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 4])) << 24 |
                        static_cast<uint8_t>(bytes[at + 5]) << 16 |
                        static_cast<uint8_t>(bytes[at + 6]) << 8 |
                        static_cast<uint8_t>(bytes[at + 7]);
        if (bytes.compare(at, 4, id) == 0) return at + 8;
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// ---- every encoding libsndfile writes, against its own decoding ------------------------------

struct EncodingCase {
    const char* name;
    int format;  // libsndfile subtype and endianness; the container is AIFF
    int channels;
    int rate;
    Rule rule;
    const char* compression;  // nullptr: plain AIFF
    int tolerance = 0;
    bool packets = false;  // IMA4 and GSM: whole packets, the padded tail of the last included
};

// libsndfile ends a DWVW stream with 12 zero samples to flush its bit writer and counts only
// the real ones in COMM. The reader decodes SSND to its end, as for every encoding, so the
// whole samples among them come out too.
constexpr size_t kDwvwFlushSamples = 12;

class AiffEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(AiffEncodings, DecodesLikeTheReferenceDecoder) {
    const EncodingCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "in.aiff";
    const int frames = 5000;  // several Read calls and many codec packets
    ASSERT_TRUE(test::WriteWithSndfile(path, SF_FORMAT_AIFF | c.format, c.channels, c.rate,
                                       test::MakeSignal(frames, c.channels)));
    const std::string bytes = test::ReadFile(path);
    auto comm = ChunkBody(bytes, "COMM");
    auto ssnd = ChunkBody(bytes, "SSND");
    ASSERT_TRUE(comm && ssnd);
    if (c.compression)
        ASSERT_EQ(bytes.substr(*comm + 18, 4), c.compression);
    else
        ASSERT_EQ(bytes.substr(8, 4), "AIFF");
    const uint64_t dataStart = *ssnd + 8 + ReadBe32(bytes, *ssnd);
    const uint64_t dataEnd = *ssnd + ReadBe32(bytes, *ssnd - 4);

    Reference ref = test::ReadWithSndfile(path);
    ASSERT_EQ(ref.channels, c.channels);
    ASSERT_GE(ref.frames, static_cast<size_t>(frames));

    CAiffReader reader;
    ASSERT_EQ(reader.Open(path, 0), 1);
    EXPECT_EQ(reader.GetChannels(), c.channels);
    EXPECT_EQ(reader.GetOutputChannels(), std::min(c.channels, 2));
    EXPECT_EQ(reader.GetSampleRate(), c.rate);
    EXPECT_EQ(reader.GetBitsPerSample(), c.rule == Rule::Unsigned8 ? 8 : 16);
    EXPECT_EQ(reader.GetLength(), bytes.size());
    EXPECT_EQ(reader.GetPosition(), dataStart);
    EXPECT_NEAR(reader.GetDuration(), frames / c.rate, 1);

    Delivered d = ReadAll(reader);
    EXPECT_TRUE(d.contractKept);
    if (c.packets) {
        EXPECT_GE(d.left.size(), ref.frames);
        EXPECT_LT(d.left.size(), ref.frames + 160);
        EXPECT_LE(d.lastPosition, dataEnd);
    } else if (c.compression && std::string(c.compression) == "DWVW") {
        EXPECT_GE(d.left.size(), ref.frames);
        EXPECT_LE(d.left.size(), ref.frames + kDwvwFlushSamples);
        EXPECT_EQ(d.lastPosition, dataEnd);
    } else {
        EXPECT_EQ(d.left.size(), ref.frames);
        EXPECT_EQ(d.lastPosition, dataEnd);
    }
    EXPECT_EQ(d.right.size(), c.channels >= 2 ? d.left.size() : 0u);
    // The AIFF six-channel order puts the right front channel fourth.
    test::ExpectMatches(d, ref, c.rule, ref.frames, c.channels == 6 ? 3 : 1, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Libsndfile, AiffEncodings,
    ::testing::Values(
        EncodingCase{"S8Mono", SF_FORMAT_PCM_S8, 1, 22050, Rule::Unsigned8, nullptr},
        EncodingCase{"S8Stereo", SF_FORMAT_PCM_S8, 2, 22050, Rule::Unsigned8, nullptr},
        // "raw " holds unsigned bytes, delivered as stored.
        EncodingCase{"U8Stereo", SF_FORMAT_PCM_U8, 2, 11025, Rule::Unsigned8, "raw "},
        EncodingCase{"Pcm16Mono", SF_FORMAT_PCM_16, 1, 44100, Rule::Exact, nullptr},
        EncodingCase{"Pcm16Stereo", SF_FORMAT_PCM_16, 2, 44100, Rule::Exact, nullptr},
        EncodingCase{"Pcm16LittleEndian", SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, 44100,
                     Rule::Exact, "sowt"},
        EncodingCase{"Pcm16ThreeChannels", SF_FORMAT_PCM_16, 3, 48000, Rule::Exact, nullptr},
        EncodingCase{"Pcm16FourChannels", SF_FORMAT_PCM_16, 4, 48000, Rule::Exact, nullptr},
        EncodingCase{"Pcm16SixChannels", SF_FORMAT_PCM_16, 6, 48000, Rule::Exact, nullptr},
        EncodingCase{"Pcm24Stereo", SF_FORMAT_PCM_24, 2, 96000, Rule::Top16, nullptr},
        EncodingCase{"Pcm24SixChannels", SF_FORMAT_PCM_24, 6, 48000, Rule::Top16, nullptr},
        EncodingCase{"Pcm32Mono", SF_FORMAT_PCM_32, 1, 44100, Rule::Top16, nullptr},
        EncodingCase{"Pcm32LittleEndian", SF_FORMAT_PCM_32 | SF_ENDIAN_LITTLE, 2, 44100,
                     Rule::Top16, "23ni"},
        EncodingCase{"FloatStereo", SF_FORMAT_FLOAT, 2, 44100, Rule::FloatScale, "FL32", 3},
        EncodingCase{"DoubleMono", SF_FORMAT_DOUBLE, 1, 44100, Rule::FloatScale, "FL64", 3},
        EncodingCase{"UlawStereo", SF_FORMAT_ULAW, 2, 8000, Rule::Exact, "ulaw", 7},
        EncodingCase{"AlawMono", SF_FORMAT_ALAW, 1, 8000, Rule::Exact, "alaw", 6},
        EncodingCase{"AlawSixChannels", SF_FORMAT_ALAW, 6, 8000, Rule::Exact, "alaw", 6},
        EncodingCase{"Ima4Mono", SF_FORMAT_IMA_ADPCM, 1, 22050, Rule::Exact, "ima4", 0, true},
        EncodingCase{"Ima4Stereo", SF_FORMAT_IMA_ADPCM, 2, 44100, Rule::Exact, "ima4", 0, true},
        EncodingCase{"GsmMono", SF_FORMAT_GSM610, 1, 8000, Rule::Exact, "GSM ", 0, true},
        EncodingCase{"Dwvw16Mono", SF_FORMAT_DWVW_16, 1, 44100, Rule::Top16, "DWVW"},
        EncodingCase{"Dwvw24Mono", SF_FORMAT_DWVW_24, 1, 48000, Rule::Top16, "DWVW"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// libsndfile writes DWVW in AIFF-C only as 16 and 24 bits of one channel. Other widths and
// channel counts are bare mono streams here, wrapped in AIFF-C: a DWVW stream is one sequence
// of samples, the channels interleaved in it, so the reference is the mono decoding of the
// same stream taken frame by frame.
TEST(AiffDwvw, OtherWidthsAndChannelCounts) {
    struct Case {
        int width, format, channels;
    };
    for (const Case c : {Case{12, SF_FORMAT_DWVW_12, 1}, Case{16, SF_FORMAT_DWVW_16, 2},
                         Case{24, SF_FORMAT_DWVW_24, 3}, Case{12, SF_FORMAT_DWVW_12, 6}}) {
        SCOPED_TRACE(std::to_string(c.width) + " bits, " + std::to_string(c.channels));
        TempDir dir;
        const int frames = 3000;
        SF_INFO raw{};
        raw.samplerate = 8000;
        raw.channels = 1;
        raw.format = SF_FORMAT_RAW | c.format;
        ASSERT_TRUE(test::WriteWithSndfile(dir / "in.raw", raw.format, 1, 8000,
                                           test::MakeSignal(frames, c.channels)));
        WriteFile(dir / "in.aifc", Aifc(CommC(c.channels, frames, c.width, "DWVW") +
                                        Ssnd(test::ReadFile(dir / "in.raw"))));
        Reference ref = test::ReadWithSndfile(dir / "in.raw", raw);
        ASSERT_GE(ref.frames, static_cast<size_t>(frames * c.channels));
        ref.channels = c.channels;

        CAiffReader reader;
        ASSERT_EQ(reader.Open(dir / "in.aifc", 0), 1);
        EXPECT_EQ(reader.GetBitsPerSample(), 16);
        Delivered d = ReadAll(reader);
        EXPECT_TRUE(d.contractKept);
        EXPECT_GE(d.left.size(), static_cast<size_t>(frames));
        EXPECT_LE(d.left.size(), static_cast<size_t>(frames) + kDwvwFlushSamples);
        test::ExpectMatches(d, ref, Rule::Top16, frames, c.channels == 6 ? 3 : 1, 0);
    }
}

// ---- the reader's own rules, on hand-built files ----------------------------------------------

std::vector<DecodeCase> DecodeCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One IMA4 packet: the predictor is byte 0 and the top bit of byte 1, the step index the
    // low 7 bits of byte 1; then 64 codes, low nibble first.
    const std::string ima4Packet =
        Bytes({0x12, 0x80 | 0x7F}) + Bytes({0x91}) + std::string(31, static_cast<char>(0x77));
    const std::string six = Samples16({10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25});
    return {
        {"Signed8",
         Aiff(Comm(1, 4, 8) + Ssnd(Bytes({0x80, 0x7F, 0x00, 0xFF}))),
         {0, 255, 128, 127},
         {},
         8},
        // Narrower samples sit at the top of their containers.
        {"Pcm12In16BitContainers",
         Aiff(Comm(2, 2, 12) + Ssnd(Bytes({0x12, 0x30, 0xFF, 0xF0, 0x80, 0x00, 0x7F, 0xF0}))),
         {0x1230, -32768},
         {-16, 0x7FF0}},
        {"Pcm20In24BitContainers",
         Aiff(Comm(1, 2, 20) + Ssnd(Bytes({0x12, 0x34, 0x50, 0xFF, 0xFF, 0xF0}))),
         {0x1234, -1}},
        {"Pcm5In8BitContainers",
         Aiff(Comm(1, 2, 5) + Ssnd(Bytes({0x08, 0xF8}))),
         {136, 120},
         {},
         8},
        // Little-endian 24 bits: bytes 2 and 1.
        {"Pcm24LittleEndian",
         Aifc(CommC(1, 1, 24, "23NI") + Ssnd(Bytes({0xFF, 0x34, 0x12}))),
         {0x1234}},
        // Compression types are compared without regard to case.
        {"LowerCaseSowt",
         Aifc(CommC(1, 2, 16, "sowt") + Ssnd(Bytes({0x34, 0x12, 0xFF, 0x7F}))),
         {0x1234, 32767}},
        {"UpperCaseTwos", Aifc(CommC(1, 1, 16, "TWOS") + Ssnd(Samples16({-5}))), {-5}},
        {"In24", Aifc(CommC(1, 1, 24, "in24") + Ssnd(Bytes({0x80, 0x01, 0x02}))), {-32767}},
        {"In32", Aifc(CommC(1, 1, 32, "in32") + Ssnd(Bytes({0x7F, 0xFE, 0xFF, 0xFF}))), {32766}},
        {"NoneIsBigEndian", Aifc(CommC(1, 1, 16, "NONE") + Ssnd(Samples16({300}))), {300}},
        {"RawIsUnsigned",
         Aifc(CommC(1, 2, 8, "raw ") + Ssnd(Bytes({0x00, 0xFF}))),
         {0, 255},
         {},
         8},
        // Full scale both ways; beyond it clamps; NaN is silence.
        {"Float32",
         Aifc(CommC(1, 5, 32, "fl32") +
              Ssnd(BeF32(1.0f) + BeF32(-1.0f) + BeF32(0.5f) + BeF32(3.0f) + BeF32(nan))),
         {32767, -32768, 16383, 32767, 0}},
        {"Float64",
         Aifc(CommC(2, 1, 64, "FL64") + Ssnd(BeF64(-0.5) + BeF64(-4.0))),
         {-16384},
         {-32768}},
        {"Ulaw", Aifc(CommC(1, 2, 16, "ULAW") + Ssnd(Bytes({0x00, 0xFF}))), {-32124, 0}},
        {"Alaw", Aifc(CommC(1, 2, 16, "alaw") + Ssnd(Bytes({0xD5, 0x2A}))), {8, -32256}},
        {"SixChannelsDeliverZeroAndThree", Aiff(Comm(6, 2, 16) + Ssnd(six)), {10, 20}, {13, 23}},
        {"FourChannelsDeliverZeroAndOne",
         Aiff(Comm(4, 3, 16) + Ssnd(six)),
         {10, 14, 22},
         {11, 15, 23}},
        {"ThreeChannelsDeliverZeroAndOne",
         Aiff(Comm(3, 4, 16) + Ssnd(six)),
         {10, 13, 20, 23},
         {11, 14, 21, 24}},
        // A partial frame at the end is dropped.
        {"PartialFrameDropped", Aiff(Comm(2, 2, 16) + Ssnd(Samples16({1, 2, 3}))), {1}, {2}},
        {"SsndBeforeComm", Aiff(Ssnd(Samples16({7, 8})) + Comm(1, 2, 16)), {7, 8}},
        // The pad byte of an odd-sized SSND belongs to the sample data.
        {"OddSsndIncludesPadByte",
         Aiff(Comm(1, 3, 8) + Chunk("SSND", Be32(0) + Be32(0) + Bytes({1, 2, 3}))),
         {129, 130, 131, 128},
         {},
         8},
        {"SsndOffsetSkipped", Aiff(Comm(1, 1, 16) + Ssnd(Samples16({-9}), 4)), {-9}},
        {"OtherChunksSkipped",
         Aiff(Chunk("NAME", "odd") + Comm(1, 1, 16) + Chunk("ANNO", "x") + Ssnd(Samples16({4}))),
         {4}},
        // Silence costs one bit a sample: 300 bytes are 2400 samples. The last 44 bytes come
        // in while the second Read still decodes; what it leaves is decoded by the third.
        {"DwvwDecodedToTheLastByte",
         Aifc(CommC(1, 2400, 16, "DWVW") + Ssnd(std::string(300, static_cast<char>(0xFF)))),
         std::vector<int>(2400, 0)},
        // Width change 4, delta 8; then width change 4 back to 0. The bits left cannot hold a
        // third sample.
        {"DwvwCutSampleDropped", Aifc(CommC(1, 2, 8, "DWVW") + Ssnd(Bytes({0, 0}))), {2048, 2048}},
        // Predictor 0x1280 with step index 127 taken as 88: code 1 adds 4095 + 8191; code 9
        // subtracts 3724 + 7448 at index 87; code 7 then saturates. The second channel
        // (predictor -256, index 0, step 7) never moves: 7 / 8 is 0.
        {"Ima4Stereo",
         Aifc(CommC(2, 1, 16, "ima4") +
              Ssnd(ima4Packet + Bytes({0xFF, 0x00}) + std::string(32, 0))),
         [] {
             std::vector<int> v = {17022, 5850};
             v.resize(64, 32767);
             return v;
         }(),
         std::vector<int>(64, -256)},
    };
}

class AiffReaderDecodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(AiffReaderDecodes, HandBuiltFile) {
    test::ExpectDecodes<CAiffReader>(GetParam(), "in.aiff");
}

INSTANTIATE_TEST_SUITE_P(Rules, AiffReaderDecodes, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- malformed and unsupported files ----------------------------------------------------------

std::vector<OpenCase> OpenCases() {
    const std::string ssnd = Ssnd(Samples16({1, 2, 3, 4}));
    const std::string comm = Comm(1, 4, 16);
    auto withRate = [&](const std::string& rate) {
        return Aiff(Chunk("COMM", CommBody(1, 4, 16, rate)) + ssnd);
    };
    return {
        {"Pcm16", Aiff(comm + ssnd), true},
        {"EmptyFile", "", false},
        {"NotForm", "RIFF" + Aiff(comm + ssnd).substr(4), false},
        {"NotAiff", Form("AIFX", comm + ssnd), false},
        {"AiffcMark", Form("AIFC", CommC(1, 4, 16, "NONE") + ssnd), true},
        {"NoSsnd", Aiff(comm), false},
        {"NoComm", Aiff(ssnd), false},
        {"ChunkHeaderCut", Aiff(comm + "SS"), false},
        {"CommCut", Aiff(comm).substr(0, 25), false},
        // Plain AIFF needs exactly 18 bytes; AIFF-C at least 22.
        {"AiffCommOf22", Aiff(Chunk("COMM", CommBody(1, 4, 16, Extended(8000)) + "NONE") + ssnd),
         false},
        {"AiffCommOf17RoundsTo18",
         Aiff(ChunkSized("COMM", 17, CommBody(1, 4, 16, Extended(8000))) + ssnd), true},
        {"AifcCommOf18", Aifc(comm + ssnd), false},
        {"AifcCommOf22", Aifc(Chunk("COMM", CommBody(1, 4, 16, Extended(8000)) + "NONE") + ssnd),
         true},
        {"AifcLongComm",
         Aifc(Chunk("COMM", CommBody(1, 4, 16, Extended(8000)) + "NONE" + std::string(300, 'n')) +
              ssnd),
         true},
        // A COMM size no sound description needs: 8 MiB and more.
        {"CommOf8MiB",
         Aifc(ChunkSized("COMM", 8 * 1024 * 1024 + 2, CommBody(1, 4, 16, Extended(8000)) + "NONE")),
         false},
        {"NoChannels", Aiff(Comm(0, 4, 16) + ssnd), false},
        {"FiveChannels", Aiff(Comm(5, 4, 16) + ssnd), false},
        {"SixChannels", Aiff(Comm(6, 4, 16) + ssnd), true},
        {"SevenChannels", Aiff(Comm(7, 4, 16) + ssnd), false},
        {"Pcm32Bits", Aiff(Comm(1, 4, 32) + ssnd), true},
        {"Pcm33Bits", Aiff(Comm(1, 4, 33) + ssnd), false},
        {"Pcm1Bit", Aiff(Comm(1, 4, 1) + ssnd), true},
        {"Pcm0Bits", Aiff(Comm(1, 4, 0) + ssnd), false},
        {"UnknownCompression", Aifc(CommC(1, 4, 16, "ACE2") + ssnd), false},
        // Little-endian 24-bit under its other name is not among the types read here.
        {"Compression42n1", Aifc(CommC(1, 4, 24, "42n1") + ssnd), false},
        {"Dwvw8", Aifc(CommC(1, 4, 8, "DWVW") + ssnd), true},
        {"Dwvw24", Aifc(CommC(1, 4, 24, "DWVW") + ssnd), true},
        {"Dwvw7", Aifc(CommC(1, 4, 7, "DWVW") + ssnd), false},
        {"Dwvw25", Aifc(CommC(1, 4, 25, "DWVW") + ssnd), false},
        {"Ima4Stereo", Aifc(CommC(2, 4, 16, "ima4") + ssnd), true},
        {"Ima4ThreeChannels", Aifc(CommC(3, 4, 16, "ima4") + ssnd), false},
        {"Gsm", Aifc(CommC(1, 4, 16, "GSM ") + ssnd), true},
        {"RateOne", withRate(Extended(1)), true},
        {"RateZero", withRate(Extended(0)), false},
        {"RateHalf", withRate(Extended(0.5)), false},
        {"RateNegative", withRate(Extended(-8000)), false},
        {"RateInfinite", withRate(ExtendedSpecial(false)), false},
        {"RateNaN", withRate(ExtendedSpecial(true)), false},
        {"RateBeyondInt", withRate(Extended(4294967296.0)), false},
        {"SsndOf8", Aiff(comm + Chunk("SSND", Be32(0) + Be32(0))), true},
        {"SsndOf6", Aiff(comm + Chunk("SSND", Be32(0) + Be16(0))), false},
        // The data offset runs past the chunk.
        {"SsndOffsetPastChunk", Aiff(comm + Chunk("SSND", Be32(9) + Be32(0) + "12345678")), false},
        {"SsndOffsetToChunkEnd", Aiff(comm + Chunk("SSND", Be32(8) + Be32(0) + "12345678")), true},
        {"SsndOffsetPastFile", Aiff(comm + ChunkSized("SSND", 0xFFFFFFF0u, Be32(0x7FFFFFF0u))),
         false},
        {"ChunkSizePastFile", Aiff(comm + ChunkSized("MARK", 0xFFFFFFFFu, "") + ssnd), false},
        {"SsndFirstSizePastFile", Aiff(ChunkSized("SSND", 0xFFFFFFFFu, Be32(0) + Be32(0)) + comm),
         false},
    };
}

class AiffReaderOpens : public ::testing::TestWithParam<OpenCase> {};

TEST_P(AiffReaderOpens, OpensOrRefusesCleanly) {
    test::ExpectOpensOrRefusesCleanly<CAiffReader>(GetParam(), "in.aiff");
}

INSTANTIATE_TEST_SUITE_P(Files, AiffReaderOpens, ::testing::ValuesIn(OpenCases()),
                         [](const auto& tc) { return std::string(tc.param.name); });

// An SSND chunk claiming far more than the file holds: read until the file ends, then stop.
TEST(AiffReaderHostile, HugeSsndReadsWhatIsThere) {
    TempDir dir;
    const std::string file =
        Aiff(Comm(2, 2, 16) + ChunkSized("SSND", 0xFFFFFFFFu, Be32(0) + Be32(0)) +
             Samples16({1, 2, 3, 4}));
    WriteFile(dir / "in.aiff", file);
    CAiffReader reader;
    ASSERT_EQ(reader.Open(dir / "in.aiff", 0), 1);
    Delivered d = ReadAll(reader, 10);
    EXPECT_TRUE(d.contractKept);
    EXPECT_EQ(d.left, (std::vector<int>{1, 3}));
    EXPECT_EQ(d.right, (std::vector<int>{2, 4}));
    EXPECT_EQ(d.lastPosition, file.size());
}

// Every cut of a real file of each encoding opens or fails cleanly and reads to an end (the
// sanitizers catch any stray access).
TEST(AiffReaderHostile, TruncatedFilesOfEveryEncoding) {
    TempDir dir;
    const int formats[] = {SF_FORMAT_PCM_S8,    SF_FORMAT_PCM_U8,
                           SF_FORMAT_PCM_16,    SF_FORMAT_PCM_24,
                           SF_FORMAT_PCM_32,    SF_FORMAT_FLOAT,
                           SF_FORMAT_DOUBLE,    SF_FORMAT_ULAW,
                           SF_FORMAT_ALAW,      SF_FORMAT_GSM610,
                           SF_FORMAT_IMA_ADPCM, SF_FORMAT_DWVW_16,
                           SF_FORMAT_DWVW_24,   SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE};
    for (int format : formats) {
        const bool mono = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_GSM610 ||
                          (format & SF_FORMAT_SUBMASK) >= SF_FORMAT_DWVW_12;
        const int channels = mono ? 1 : 2;
        const std::string full = dir / "full.aiff";
        ASSERT_TRUE(test::WriteWithSndfile(full, SF_FORMAT_AIFF | format, channels, 8000,
                                           test::MakeSignal(700, channels)));
        const std::string bytes = test::ReadFile(full);
        auto ssnd = ChunkBody(bytes, "SSND");
        ASSERT_TRUE(ssnd);
        test::ExpectEveryCutOpensOrFailsCleanly<CAiffReader>(dir, "cut.aiff", bytes, *ssnd + 8,
                                                             *ssnd + 80, 1024,
                                                             "format " + std::to_string(format));
    }
}

// DWVW bit streams of random bytes: any width change and delta decodes within range.
TEST(AiffReaderHostile, RandomDwvwStreams) {
    TempDir dir;
    uint32_t seed = 99;
    for (int width : {8, 12, 16, 20, 24}) {
        std::string noise;
        for (int i = 0; i < 3000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            noise += static_cast<char>(seed >> 24);
        }
        WriteFile(dir / "in.aifc", Aifc(CommC(2, 0, width, "DWVW") + Ssnd(noise)));
        CAiffReader reader;
        ASSERT_EQ(reader.Open(dir / "in.aifc", 0), 1);
        Delivered d = ReadAll(reader);
        EXPECT_TRUE(d.contractKept);
        EXPECT_GT(d.left.size(), 0u);
        EXPECT_EQ(d.lastPosition, reader.GetLength());
    }
}

struct FactsCase {
    const char* name;
    std::string file;
    int duration;
    int bitrate;  // kbit/s
};

TEST(AiffReaderFacts, LengthDurationAndBitrate) {
    const std::string oneSecondStereo16 = std::string(32000, '\0');
    const FactsCase cases[] = {
        // 3.5 s: whole seconds, and the bit rate from the whole file over them.
        {"Pcm16Stereo", Aiff(Comm(2, 28000, 16) + Ssnd(std::string(112000, '\0'))), 3,
         static_cast<int>((12 + 26 + 16 + 112000) / (3 * 125))},
        // Under a second: the bit rate from the format instead.
        {"ShortPcm16Stereo", Aiff(Comm(2, 100, 16) + Ssnd(std::string(400, '\0'))), 0, 256},
        // A frame count of 0xFFFFFFFF is taken as one frame.
        {"UnknownFrameCount", Aiff(Comm(2, 0xFFFFFFFFu, 16) + Ssnd(oneSecondStereo16)), 0, 256},
        // IMA4 and GSM count frames from the data size in floating point: 4252 bytes are
        // 125.06 packets, 8003 frames, a second at 8001 Hz (whole packets would be 8000); 1666
        // bytes are 50.48 GSM frames, 8077 samples.
        {"Ima4", Aifc(CommC(1, 1, 16, "ima4", 8001) + Ssnd(std::string(4252, '\0'))), 1,
         (12 + 12 + 32 + 16 + 4252) / 125},
        {"Gsm", Aifc(CommC(1, 1, 16, "GSM ", 8001) + Ssnd(std::string(1666, '\0'))), 1,
         (12 + 12 + 32 + 16 + 1666) / 125},
        {"Ulaw", Aifc(CommC(1, 16000, 16, "ulaw") + Ssnd(std::string(16000, '\0'))), 2,
         static_cast<int>((12 + 12 + 32 + 16 + 16000) / (2 * 125))},
        {"UlawShort", Aifc(CommC(1, 100, 16, "ulaw") + Ssnd(std::string(100, '\0'))), 0, 64},
    };
    for (const FactsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "in.aiff", c.file);
        CAiffReader reader;
        ASSERT_EQ(reader.Open(dir / "in.aiff", 0), 1);
        EXPECT_EQ(reader.GetLength(), c.file.size());
        EXPECT_EQ(reader.GetDuration(), c.duration);
        EXPECT_EQ(reader.GetBitrate(), c.bitrate);
        EXPECT_EQ(reader.GetChannelMode(), 4);
    }
    // The unknown frame count still reads the whole SSND chunk.
    TempDir dir;
    WriteFile(dir / "in.aiff", Aiff(Comm(2, 0xFFFFFFFFu, 16) + Ssnd(oneSecondStereo16)));
    CAiffReader reader;
    ASSERT_EQ(reader.Open(dir / "in.aiff", 0), 1);
    EXPECT_EQ(ReadAll(reader).left.size(), 8000u);
}

// ---- lifecycle and factory --------------------------------------------------------------------

TEST(AiffReaderLifecycle, CloseResetsAndReopenStartsOver) {
    TempDir dir;
    WriteFile(dir / "a.aiff", Aiff(Comm(2, 2, 16) + Ssnd(Samples16({1, 2, 3, 4}))));
    WriteFile(dir / "b.aiff", Aiff(Comm(1, 3, 16) + Ssnd(Samples16({7, 8, 9}))));
    CAiffReader reader;
    test::ExpectNothingOpensBeforeAFile(reader, dir, "missing.aiff");
    uint8_t left[2304], right[2304];

    ASSERT_EQ(reader.Open(dir / "a.aiff", 0), 1);
    EXPECT_EQ(ReadInto(reader, left, right), 2);
    // Opening again closes the first file and starts from the second one's facts.
    ASSERT_EQ(reader.Open(dir / "b.aiff", 0), 1);
    EXPECT_EQ(reader.GetChannels(), 1);
    EXPECT_EQ(ReadAll(reader).left, (std::vector<int>{7, 8, 9}));
    test::ExpectClosedTwiceIsEmpty(reader);
}

// The reader is the last resort for the AIFF extensions; whichever source the factory picks,
// the samples come out the same.
TEST(AiffReaderFactory, OpensAiffThroughTheFactory) {
    ASSERT_TRUE(DefaultSourceMakers().aiff);
    EXPECT_NE(dynamic_cast<CAiffReader*>(DefaultSourceMakers().aiff().get()), nullptr);
    TempDir dir;
    const std::string file = Aiff(Comm(2, 3, 16) + Ssnd(Samples16({1, -1, 2, -2, 3, -3})));
    for (const char* name : {"a.aif", "b.AIFF", "c.aifc", "d.afc"}) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, file);
        auto source = OpenAudioSource(dir / name, GetInputTypeCode(dir / name), 0, true);
        ASSERT_NE(source, nullptr);
        Delivered d = ReadAll(*source);
        EXPECT_EQ(d.left, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(d.right, (std::vector<int>{-1, -2, -3}));
    }
    WriteFile(dir / "bad.aiff", "FORM\0\0\0\4AIFF");
    EXPECT_EQ(OpenAudioSource(dir / "bad.aiff", kInputAiff, 0, true), nullptr);
}

}  // namespace
}  // namespace brevimo
