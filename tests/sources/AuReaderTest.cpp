// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CAuReader against libsndfile as the independent decoder (G.721 and G.723 included), plus
// hand-built files for the reader's own rules and for malformed input.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <climits>
#include <cstdlib>
#include <limits>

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

// ---- byte-level AU builder ---------------------------------------------------------------------

std::string Le32(uint32_t v) {
    std::string s = Be32(v);
    return {s[3], s[2], s[1], s[0]};
}

struct AuHeader {
    std::string magic = ".snd";
    uint32_t headerSize = 24;
    uint32_t dataSize = kSizeFromData;
    uint32_t encoding = 3;
    uint32_t rate = 8000;
    uint32_t channels = 1;
    static constexpr uint32_t kSizeFromData = 0xFFFFFFFEu;  // filled in from the data
};

// Header fields in the byte order the magic announces; the annotation pads to headerSize.
std::string Au(AuHeader h, const std::string& data) {
    const bool little = h.magic == "dns." || h.magic == std::string("\0ds.", 4);
    auto u32 = [little](uint32_t v) { return little ? Le32(v) : Be32(v); };
    if (h.dataSize == AuHeader::kSizeFromData) h.dataSize = static_cast<uint32_t>(data.size());
    std::string s = h.magic + u32(h.headerSize) + u32(h.dataSize) + u32(h.encoding) + u32(h.rate) +
                    u32(h.channels);
    if (h.headerSize > 24) s += std::string(h.headerSize - 24, 'a');
    return s + data;
}

std::string Au(uint32_t encoding, uint32_t channels, const std::string& data) {
    AuHeader h;
    h.encoding = encoding;
    h.channels = channels;
    return Au(h, data);
}

// A header field in the byte order the magic announces.
uint32_t HeaderField(const std::string& bytes, bool little, size_t at) {
    const uint32_t v = ReadBe32(bytes, at);
    return little ? __builtin_bswap32(v) : v;
}

// ---- every encoding libsndfile writes, against its own decoding ------------------------------

struct EncodingCase {
    const char* name;
    int format;  // libsndfile subtype and endianness; the container is AU
    int channels;
    int rate;
    Rule rule;
    uint32_t encoding;  // the number the header must carry
    int tolerance = 0;
};

class AuEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(AuEncodings, DecodesLikeTheReferenceDecoder) {
    const EncodingCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "in.au";
    const int frames = 5000;  // several Read calls
    ASSERT_TRUE(test::WriteWithSndfile(path, SF_FORMAT_AU | c.format, c.channels, c.rate,
                                       test::MakeSignal(frames, c.channels)));
    const std::string bytes = test::ReadFile(path);
    const bool little = (c.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_LITTLE;
    ASSERT_EQ(bytes.substr(0, 4), little ? "dns." : ".snd");
    ASSERT_EQ(HeaderField(bytes, little, 12), c.encoding);
    const uint64_t dataBytes = HeaderField(bytes, little, 8);

    Reference ref = test::ReadWithSndfile(path);
    ASSERT_EQ(ref.channels, c.channels);
    ASSERT_GE(ref.frames, static_cast<size_t>(frames));

    CAuReader reader;
    ASSERT_EQ(reader.Open(path, 0), 1);
    EXPECT_EQ(reader.GetChannels(), c.channels);
    EXPECT_EQ(reader.GetOutputChannels(), c.channels);
    EXPECT_EQ(reader.GetSampleRate(), c.rate);
    EXPECT_EQ(reader.GetBitsPerSample(), 16);
    EXPECT_EQ(reader.GetLength(), dataBytes);
    EXPECT_EQ(reader.GetPosition(), 0u);
    EXPECT_EQ(reader.GetDuration(), frames / c.rate);

    Delivered d = ReadAll(reader);
    EXPECT_TRUE(d.contractKept);
    EXPECT_EQ(d.lastPosition, dataBytes);
    EXPECT_EQ(d.left.size(), ref.frames);
    EXPECT_EQ(d.right.size(), c.channels == 2 ? d.left.size() : 0u);
    test::ExpectMatches(d, ref, c.rule, ref.frames, 1, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Libsndfile, AuEncodings,
    ::testing::Values(EncodingCase{"S8Mono", SF_FORMAT_PCM_S8, 1, 8000, Rule::Exact, 2},
                      EncodingCase{"S8Stereo", SF_FORMAT_PCM_S8, 2, 22050, Rule::Exact, 2},
                      EncodingCase{"Pcm16Mono", SF_FORMAT_PCM_16, 1, 44100, Rule::Exact, 3},
                      EncodingCase{"Pcm16Stereo", SF_FORMAT_PCM_16, 2, 44100, Rule::Exact, 3},
                      EncodingCase{"Pcm16StereoLittleEndian", SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE,
                                   2, 44100, Rule::Exact, 3},
                      EncodingCase{"Pcm24Stereo", SF_FORMAT_PCM_24, 2, 48000, Rule::Top16, 4},
                      EncodingCase{"Pcm24MonoLittleEndian", SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE, 1,
                                   48000, Rule::Top16, 4},
                      EncodingCase{"Pcm32Stereo", SF_FORMAT_PCM_32, 2, 44100, Rule::Top16, 5},
                      EncodingCase{"FloatMono", SF_FORMAT_FLOAT, 1, 44100, Rule::FloatScale, 6, 3},
                      EncodingCase{"FloatStereoLittleEndian", SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE, 2,
                                   44100, Rule::FloatScale, 6, 3},
                      EncodingCase{"DoubleStereo", SF_FORMAT_DOUBLE, 2, 44100, Rule::FloatScale, 7,
                                   3},
                      EncodingCase{"DoubleMonoLittleEndian", SF_FORMAT_DOUBLE | SF_ENDIAN_LITTLE, 1,
                                   44100, Rule::FloatScale, 7, 3},
                      EncodingCase{"UlawMono", SF_FORMAT_ULAW, 1, 8000, Rule::Exact, 1, 7},
                      EncodingCase{"UlawStereo", SF_FORMAT_ULAW, 2, 8000, Rule::Exact, 1, 7},
                      EncodingCase{"AlawStereo", SF_FORMAT_ALAW, 2, 8000, Rule::Exact, 27, 6}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- G.721 and G.723 ------------------------------------------------------------------------

// libsndfile writes G.721 and G.723 files, but its codec is not the ITU-T one: its FMULT drops a
// mantissa bit (mask 0x37) and the rounding term, so its own decoding of its files drifts from
// what an ITU-T decoder makes of them. The reference here is SoX's decoder, which is Sun's
// public reference implementation of the recommendations, run on the same files.
std::vector<int> DecodeWithSox(const TempDir& dir, const std::string& path) {
    const std::string raw = dir / "sox.raw";
    const std::string command =
        "sox -D -V1 '" + path + "' -t raw -e signed-integer -b 16 -L '" + raw + "'";
    if (std::system(command.c_str()) != 0) return {};
    const std::string bytes = test::ReadFile(raw);
    std::vector<int> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return samples;
}

// Where the reconstructed signal times four leaves 16 bits, the reader clamps; SoX wraps it
// round. Elsewhere the two agree sample for sample. Returns the number of clamped samples.
int ExpectSameAsSox(const std::vector<int>& got, const std::vector<int>& sox) {
    EXPECT_EQ(got.size(), sox.size());
    int mismatches = 0, clamped = 0;
    for (size_t i = 0; i < got.size() && i < sox.size(); ++i) {
        if (got[i] == sox[i]) continue;
        if (got[i] == 32767 || got[i] == -32768) {
            ++clamped;
        } else if (mismatches++ < 5) {
            ADD_FAILURE() << "sample " << i << ": " << got[i] << " vs " << sox[i];
        }
    }
    EXPECT_EQ(mismatches, 0);
    return clamped;
}

struct G72xCase {
    const char* name;
    int format;
    uint32_t encoding;
    int codeBits;
    int rate;
    double level;  // above 1 the signal clips: the adaptation runs to its limits
};

class AuG72x : public ::testing::TestWithParam<G72xCase> {};

TEST_P(AuG72x, DecodesLikeTheItuReferenceDecoder) {
    const G72xCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "in.au";
    std::vector<int> signal = test::MakeSignal(7000, 1, 1.0);
    for (int& x : signal)
        x = static_cast<int>(std::clamp(x * c.level, -2147483648.0, 2147483647.0));
    ASSERT_TRUE(test::WriteWithSndfile(path, SF_FORMAT_AU | c.format, 1, c.rate, signal));
    const std::string bytes = test::ReadFile(path);
    const bool little = (c.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_LITTLE;
    ASSERT_EQ(bytes.substr(0, 4), little ? "dns." : ".snd");
    ASSERT_EQ(HeaderField(bytes, little, 12), c.encoding);
    const uint32_t dataBytes = HeaderField(bytes, little, 8);
    const std::vector<int> sox = DecodeWithSox(dir, path);
    ASSERT_GE(sox.size(), 7000u);

    CAuReader reader;
    ASSERT_EQ(reader.Open(path, 0), 1);
    EXPECT_EQ(reader.GetLength(), dataBytes);
    EXPECT_EQ(reader.GetSampleRate(), c.rate);
    EXPECT_EQ(reader.GetBitrate(), c.codeBits * c.rate / 1000);  // under a second
    Delivered d = ReadAll(reader);
    EXPECT_TRUE(d.contractKept);
    EXPECT_EQ(d.lastPosition, dataBytes);
    // Every whole code of the data.
    EXPECT_EQ(d.left.size(), dataBytes * 8 / c.codeBits);
    const int clamped = ExpectSameAsSox(d.left, sox);
    if (c.level > 1) {
        EXPECT_GT(clamped, 0);
    } else {
        EXPECT_EQ(clamped, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Itu, AuG72x,
    ::testing::Values(G72xCase{"G721", SF_FORMAT_G721_32, 23, 4, 8000, 0.9},
                      G72xCase{"G723_24", SF_FORMAT_G723_24, 25, 3, 8000, 0.9},
                      G72xCase{"G723_40", SF_FORMAT_G723_40, 26, 5, 16000, 0.9},
                      G72xCase{"G721LittleEndian", SF_FORMAT_G721_32 | SF_ENDIAN_LITTLE, 23, 4,
                               8000, 0.5},
                      G72xCase{"G721Overdriven", SF_FORMAT_G721_32, 23, 4, 8000, 1.6},
                      G72xCase{"G723_24Overdriven", SF_FORMAT_G723_24, 25, 3, 8000, 1.6},
                      G72xCase{"G723_40Overdriven", SF_FORMAT_G723_40, 26, 5, 8000, 1.6}),
    [](const auto& tc) { return std::string(tc.param.name); });

// FFmpeg's G.726 encoder as a second, independent writer of G.721 files.
TEST(AuG72xFiles, WrittenByFfmpeg) {
    TempDir dir;
    const std::string path = dir / "ffmpeg.au";
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i "
        "'sine=frequency=440:duration=1:sample_rate=8000' -af volume=0.8 -c:a g726le -b:a 32k "
        "-y '" +
        path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<int> sox = DecodeWithSox(dir, path);
    ASSERT_GE(sox.size(), 8000u);
    CAuReader reader;
    ASSERT_EQ(reader.Open(path, 0), 1);
    EXPECT_EQ(reader.GetDuration(), 1);
    EXPECT_EQ(ExpectSameAsSox(ReadAll(reader).left, sox), 0);
}

// Neither libsndfile nor FFmpeg nor SoX writes stereo G.72x, and SoX, the one tool here that
// reads it, decodes the interleaved codes as one sequence through one decoder state. So a mono
// stream declared as stereo decodes into the mono samples, alternately left and right.
TEST(AuG72xFiles, StereoCodesShareOneDecoder) {
    for (auto [format, encoding] :
         {std::pair{SF_FORMAT_G721_32, 23u}, std::pair{SF_FORMAT_G723_24, 25u},
          std::pair{SF_FORMAT_G723_40, 26u}}) {
        SCOPED_TRACE(encoding);
        TempDir dir;
        ASSERT_TRUE(test::WriteWithSndfile(dir / "mono.au", SF_FORMAT_AU | format, 1, 8000,
                                           test::MakeSignal(6000, 1)));
        const std::string mono = test::ReadFile(dir / "mono.au");
        WriteFile(dir / "stereo.au", Au(encoding, 2, mono.substr(ReadBe32(mono, 4))));
        const std::vector<int> sox = DecodeWithSox(dir, dir / "mono.au");
        CAuReader reader;
        ASSERT_EQ(reader.Open(dir / "stereo.au", 0), 1);
        EXPECT_EQ(reader.GetOutputChannels(), 2);
        Delivered d = ReadAll(reader);
        EXPECT_TRUE(d.contractKept);
        ASSERT_EQ(d.left.size(), sox.size() / 2);
        std::vector<int> interleaved;
        for (size_t f = 0; f < d.left.size(); ++f) {
            interleaved.push_back(d.left[f]);
            interleaved.push_back(d.right[f]);
        }
        EXPECT_EQ(interleaved, std::vector<int>(sox.begin(), sox.begin() + interleaved.size()));
    }
}

// libsndfile writes both byte orders of every encoding; the reader must not tell them apart.
TEST(AuByteOrder, LittleEndianFilesReadLikeTheirBigEndianTwins) {
    const int formats[] = {SF_FORMAT_PCM_S8,  SF_FORMAT_PCM_16,  SF_FORMAT_PCM_24, SF_FORMAT_PCM_32,
                           SF_FORMAT_FLOAT,   SF_FORMAT_DOUBLE,  SF_FORMAT_ULAW,   SF_FORMAT_ALAW,
                           SF_FORMAT_G721_32, SF_FORMAT_G723_24, SF_FORMAT_G723_40};
    for (int format : formats) {
        SCOPED_TRACE(format);
        const bool adpcm = format >= SF_FORMAT_G721_32 && format <= SF_FORMAT_G723_40;
        const int channels = adpcm ? 1 : 2;
        TempDir dir;
        const std::vector<int> signal = test::MakeSignal(3000, channels);
        ASSERT_TRUE(
            test::WriteWithSndfile(dir / "be.au", SF_FORMAT_AU | format, channels, 11025, signal));
        ASSERT_TRUE(test::WriteWithSndfile(dir / "le.au", SF_FORMAT_AU | format | SF_ENDIAN_LITTLE,
                                           channels, 11025, signal));
        ASSERT_EQ(test::ReadFile(dir / "le.au").substr(0, 4), "dns.");
        CAuReader be, le;
        ASSERT_EQ(be.Open(dir / "be.au", 0), 1);
        ASSERT_EQ(le.Open(dir / "le.au", 0), 1);
        EXPECT_EQ(le.GetLength(), be.GetLength());
        EXPECT_EQ(le.GetSampleRate(), 11025);
        EXPECT_EQ(le.GetDuration(), be.GetDuration());
        EXPECT_EQ(le.GetBitrate(), be.GetBitrate());
        Delivered b = ReadAll(be), l = ReadAll(le);
        EXPECT_GE(b.left.size(), 3000u);
        EXPECT_EQ(l.left, b.left);
        EXPECT_EQ(l.right, b.right);
    }
}

// ---- the reader's own rules, on hand-built files ----------------------------------------------

std::string Reverse(std::string s) {
    return {s.rbegin(), s.rend()};
}

std::vector<DecodeCase> DecodeCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AuHeader annotated;
    annotated.headerSize = 40;  // 16 bytes of annotation text
    AuHeader streamed;
    streamed.dataSize = 0xFFFFFFFFu;
    streamed.channels = 2;
    AuHeader shortData;
    shortData.dataSize = 4;
    AuHeader oldBigEndian;
    oldBigEndian.magic = std::string(".sd\0", 4);
    AuHeader oldLittleEndian;
    oldLittleEndian.magic = std::string("\0ds.", 4);
    oldLittleEndian.encoding = 4;
    AuHeader little;
    little.magic = "dns.";
    little.encoding = 6;
    return {
        {"Linear8", Au(2, 1, Bytes({0xFF, 0x80, 0x7F, 0x00})), {-256, -32768, 32512, 0}},
        {"Linear16Stereo",
         Au(3, 2, Be16(-2) + Be16(300) + Be16(32767) + Be16(-32768)),
         {-2, 32767},
         {300, -32768}},
        // The most significant two bytes; a rounding decoder would give 0x1235 and 0.
        {"Linear24", Au(4, 1, Bytes({0x12, 0x34, 0x80, 0xFF, 0xFF, 0xFF})), {0x1234, -1}},
        {"Linear32",
         Au(5, 1, Bytes({0x80, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x80, 0x00})),
         {-32768, 1}},
        // Full scale both ways; beyond it clamps; NaN is silence.
        {"Float32",
         Au(6, 1, BeF32(1.0f) + BeF32(-1.0f) + BeF32(0.5f) + BeF32(-7.0f) + BeF32(nan)),
         {32767, -32768, 16383, -32768, 0}},
        {"Float64Stereo", Au(7, 2, BeF64(0.25) + BeF64(1e300)), {8191}, {32767}},
        {"Float32LittleEndian", Au(little, Reverse(BeF32(-0.5f))), {-16384}},
        {"Mulaw", Au(1, 1, Bytes({0x00, 0x7F, 0x80, 0xFF})), {-32124, 0, 32124, 0}},
        {"Alaw", Au(27, 1, Bytes({0xD5, 0x55, 0x2A, 0xAA})), {8, -8, -32256, 32256}},
        {"OldBigEndianMagic", Au(oldBigEndian, Be16(1234)), {1234}},
        {"OldLittleEndianMagic", Au(oldLittleEndian, Bytes({0x00, 0x34, 0x12})), {0x1234}},
        // The annotation is skipped by the header size.
        {"Annotation", Au(annotated, Be16(77)), {77}},
        // Written by a stream that never knew the size: the data runs to the end of the file.
        {"SizeUnknown", Au(streamed, Be16(1) + Be16(2) + Be16(3) + Be16(4)), {1, 3}, {2, 4}},
        // Bytes after the stated data are not samples.
        {"TrailingBytesIgnored", Au(shortData, Be16(5) + Be16(6) + "junk"), {5, 6}},
        // A partial frame at the end is dropped.
        {"PartialFrameDropped", Au(3, 2, Be16(1) + Be16(2) + Be16(3)), {1}, {2}},
        {"PartialSampleDropped", Au(4, 1, Bytes({0, 1, 0, 0, 2})), {1}},
    };
}

class AuReaderDecodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(AuReaderDecodes, HandBuiltFile) {
    test::ExpectDecodes<CAuReader>(GetParam(), "in.au");
}

INSTANTIATE_TEST_SUITE_P(Rules, AuReaderDecodes, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- malformed and unsupported files ----------------------------------------------------------

std::vector<OpenCase> OpenCases() {
    const std::string data = Be16(1) + Be16(2);
    auto with = [&](auto change) {
        AuHeader h;
        change(h);
        return Au(h, data);
    };
    std::vector<OpenCase> cases = {
        {"Pcm16", Au(AuHeader{}, data), true},
        {"EmptyFile", "", false},
        {"ShortHeader", Au(AuHeader{}, data).substr(0, 23), false},
        {"HeaderOnly", Au(AuHeader{}, ""), true},
        {"UnknownMagic", with([](AuHeader& h) { h.magic = ".SND"; }), false},
        {"HeaderSize23", with([](AuHeader& h) { h.headerSize = 23; }), false},
        {"HeaderSize0", with([](AuHeader& h) { h.headerSize = 0; }), false},
        // The header may end exactly at the end of the file, not beyond it.
        {"HeaderToEndOfFile", with([](AuHeader& h) { h.headerSize = 28; }).substr(0, 28), true},
        {"HeaderPastEndOfFile", with([](AuHeader& h) { h.headerSize = 28; }).substr(0, 27), false},
        // Built by hand: padding the annotation to this size would take 4 GiB.
        {"HugeHeaderSize",
         ".snd" + Be32(0xFFFFFFF0u) + Be32(0xFFFFFFFFu) + Be32(3) + Be32(8000) + Be32(1) +
             std::string(16, 'a'),
         false},
        {"RateZero", with([](AuHeader& h) { h.rate = 0; }), false},
        {"RateOne", with([](AuHeader& h) { h.rate = 1; }), true},
        {"RateIntMax", with([](AuHeader& h) { h.rate = INT_MAX; }), true},
        {"RateBeyondInt", with([](AuHeader& h) { h.rate = 0x80000000u; }), false},
        {"NoChannels", with([](AuHeader& h) { h.channels = 0; }), false},
        {"ThreeChannels", with([](AuHeader& h) { h.channels = 3; }), false},
        {"FourChannels", with([](AuHeader& h) { h.channels = 4; }), false},
        {"HugeChannelCount", with([](AuHeader& h) { h.channels = 0xFFFFFFFFu; }), false},
    };
    // Every number of the encoding table opens; its neighbours do not.
    for (uint32_t e = 0; e <= 28; ++e) {
        const bool known = (e >= 1 && e <= 7) || e == 23 || e == 25 || e == 26 || e == 27;
        cases.push_back(
            {"Encoding" + std::to_string(e), with([e](AuHeader& h) { h.encoding = e; }), known});
    }
    return cases;
}

class AuReaderOpens : public ::testing::TestWithParam<OpenCase> {};

TEST_P(AuReaderOpens, OpensOrRefusesCleanly) {
    test::ExpectOpensOrRefusesCleanly<CAuReader>(GetParam(), "in.au");
}

INSTANTIATE_TEST_SUITE_P(Files, AuReaderOpens, ::testing::ValuesIn(OpenCases()),
                         [](const auto& tc) { return tc.param.name; });

// A data size far beyond the file: read until the file ends, then stop.
TEST(AuReaderHostile, HugeDataSizeReadsWhatIsThere) {
    for (uint32_t encoding : {3u, 23u}) {
        SCOPED_TRACE(encoding);
        TempDir dir;
        AuHeader h;
        h.dataSize = 0xFFFFFFF0u;
        h.encoding = encoding;
        h.channels = 2;
        WriteFile(dir / "in.au", Au(h, Be16(1) + Be16(2) + Be16(3) + Be16(4)));
        CAuReader reader;
        ASSERT_EQ(reader.Open(dir / "in.au", 0), 1);
        EXPECT_EQ(reader.GetLength(), 0xFFFFFFF0u);
        Delivered d = ReadAll(reader, 10);
        EXPECT_TRUE(d.contractKept);
        EXPECT_EQ(d.calls, 1);
        EXPECT_EQ(d.left.size(), encoding == 3 ? 2u : 8u);  // 64 bits: 16 codes
    }
}

// Every cut of a real file of each encoding opens or fails cleanly and reads to an end (the
// sanitizers catch any stray access).
TEST(AuReaderHostile, TruncatedFilesOfEveryEncoding) {
    TempDir dir;
    const int formats[] = {SF_FORMAT_PCM_S8,  SF_FORMAT_PCM_16,  SF_FORMAT_PCM_24, SF_FORMAT_PCM_32,
                           SF_FORMAT_FLOAT,   SF_FORMAT_DOUBLE,  SF_FORMAT_ULAW,   SF_FORMAT_ALAW,
                           SF_FORMAT_G721_32, SF_FORMAT_G723_24, SF_FORMAT_G723_40};
    for (int format : formats) {
        const bool adpcm = format >= SF_FORMAT_G721_32 && format <= SF_FORMAT_G723_40;
        const int channels = adpcm ? 1 : 2;
        ASSERT_TRUE(test::WriteWithSndfile(dir / "full.au", SF_FORMAT_AU | format, channels, 8000,
                                           test::MakeSignal(700, channels)));
        const std::string bytes = test::ReadFile(dir / "full.au");
        const uint32_t headerSize = ReadBe32(bytes, 4);
        test::ExpectEveryCutOpensOrFailsCleanly<CAuReader>(dir, "cut.au", bytes, headerSize,
                                                           headerSize + 40, 700,
                                                           "format " + std::to_string(format));
    }
}

// Random bytes as ADPCM codes: every code sequence decodes, whatever state it drives the
// decoder into.
TEST(AuReaderHostile, RandomAdpcmCodes) {
    TempDir dir;
    uint32_t seed = 5;
    std::string noise;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise += static_cast<char>(seed >> 24);
    }
    for (uint32_t encoding : {23u, 25u, 26u}) {
        WriteFile(dir / "in.au", Au(encoding, 2, noise));
        CAuReader reader;
        ASSERT_EQ(reader.Open(dir / "in.au", 0), 1);
        Delivered d = ReadAll(reader);
        EXPECT_TRUE(d.contractKept);
        EXPECT_GT(d.left.size(), 10000u);
    }
}

TEST(AuReaderFacts, LengthDurationAndBitrate) {
    struct Case {
        const char* name;
        std::string file;
        uint64_t length;
        int duration;
        int bitrate;
    };
    AuHeader streamed;
    streamed.dataSize = 0xFFFFFFFFu;
    streamed.headerSize = 32;
    streamed.channels = 2;
    const Case cases[] = {
        // 8 kHz G.721 mono, 4000 bytes: 8000 codes, one second, 32 kbit/s by the size rule.
        {"G721", Au(23, 1, std::string(4000, '\0')), 4000, 1, 32},
        // Three-bit codes: 3000 bytes are 8000 codes; five-bit: 5000 bytes.
        {"G723_24", Au(25, 1, std::string(3000, '\0')), 3000, 1, 24},
        {"G723_40", Au(26, 1, std::string(5000, '\0')), 5000, 1, 40},
        // 2.5 s of stereo 16-bit: whole seconds, and the bit rate from the data over them.
        {"Pcm16Stereo", Au(3, 2, std::string(80000, '\0')), 80000, 2, 80000 / 250},
        // Under a second: the bit rate from the format.
        {"ShortUlaw", Au(1, 1, std::string(100, '\0')), 100, 0, 64},
        {"ShortG721Stereo", Au(23, 2, std::string(100, '\0')), 100, 0, 64},
        // Size unknown: the file size minus the header.
        {"SizeUnknown", Au(streamed, std::string(64000, '\0')), 64000, 2, 64000 / 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "in.au", c.file);
        CAuReader reader;
        ASSERT_EQ(reader.Open(dir / "in.au", 0), 1);
        EXPECT_EQ(reader.GetLength(), c.length);
        EXPECT_EQ(reader.GetDuration(), c.duration);
        EXPECT_EQ(reader.GetBitrate(), c.bitrate);
        EXPECT_EQ(reader.GetChannelMode(), 4);
    }
    // And the G.721 file really holds 8000 frames.
    TempDir dir;
    WriteFile(dir / "in.au", Au(23, 1, std::string(4000, '\0')));
    CAuReader reader;
    ASSERT_EQ(reader.Open(dir / "in.au", 0), 1);
    Delivered d = ReadAll(reader);
    EXPECT_EQ(d.left.size(), 8000u);
    EXPECT_EQ(d.lastPosition, 4000u);
}

// ---- lifecycle and factory --------------------------------------------------------------------

TEST(AuReaderLifecycle, CloseResetsAndReopenStartsOver) {
    TempDir dir;
    WriteFile(dir / "a.au", Au(23, 2, std::string(1000, '\x5A')));
    WriteFile(dir / "b.au", Au(3, 1, Be16(7) + Be16(8) + Be16(9)));
    CAuReader reader;
    test::ExpectNothingOpensBeforeAFile(reader, dir, "missing.au");
    uint8_t left[2304], right[2304];

    // The ADPCM state starts afresh with every file.
    ASSERT_EQ(reader.Open(dir / "a.au", 0), 1);
    const std::vector<int> first = ReadAll(reader).left;
    ASSERT_EQ(reader.Open(dir / "a.au", 0), 1);
    EXPECT_EQ(ReadAll(reader).left, first);
    ASSERT_EQ(reader.Open(dir / "a.au", 0), 1);
    EXPECT_EQ(ReadInto(reader, left, right), 1000);
    // Opening again closes the first file and starts from the second one's facts.
    ASSERT_EQ(reader.Open(dir / "b.au", 0), 1);
    EXPECT_EQ(reader.GetChannels(), 1);
    EXPECT_EQ(reader.GetPosition(), 0u);
    EXPECT_EQ(ReadAll(reader).left, (std::vector<int>{7, 8, 9}));
    test::ExpectClosedTwiceIsEmpty(reader);
}

TEST(AuReaderFactory, FirstChoiceForAuAndSnd) {
    TempDir dir;
    for (const char* name : {"a.au", "b.SND"}) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, Au(3, 2, Be16(1) + Be16(-1)));
        for (bool forConversion : {false, true}) {
            auto source =
                OpenAudioSource(dir / name, GetInputTypeCode(dir / name), 0, forConversion);
            ASSERT_NE(source, nullptr);
            EXPECT_NE(dynamic_cast<CAuReader*>(source.get()), nullptr);
            Delivered d = ReadAll(*source);
            EXPECT_EQ(d.left, (std::vector<int>{1}));
            EXPECT_EQ(d.right, (std::vector<int>{-1}));
        }
    }
    // Four channels: refused here, left to the next source in line (if this build has one).
    WriteFile(dir / "four.au", Au(3, 4, std::string(16, '\0')));
    CAuReader reader;
    EXPECT_EQ(reader.Open(dir / "four.au", 0), 0);
    auto source = OpenAudioSource(dir / "four.au", kInputAu, 0, true);
    EXPECT_EQ(dynamic_cast<CAuReader*>(source.get()), nullptr);
}

}  // namespace
}  // namespace brevimo
