// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// CAmrReader over files our own encoder layer writes with DTX: the facts, the Read contract,
// every frame decoded as the opencore decoders decode it frame by frame (test::DecodeAmrFrames),
// the multi-channel variants, and files that are not AMR or are cut anywhere.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/amr/AmrEncoder.h"
#include "sources/AmrReader.h"
#include "sources/ReaderTestSupport.h"
#include "support/TestSupport.h"
#include "writers/AmrDecode.h"

namespace brevimo {
namespace {

using test::Delivered;
using test::ReadAll;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Speech-like sound with a pause of two seconds, encoded with DTX at the band's rate; the
// pitch tells files apart.
std::string WriteDtxFile(const std::string& path, bool wide, double pitch) {
    const int rate = wide ? 16000 : 8000;
    const int length = wide ? amr::kWbFrameSamples : amr::kNbFrameSamples;
    std::vector<int16_t> s = test::SpeechLike(rate, rate, pitch);
    s.resize(size_t(rate) * 3, 0);
    const std::vector<int16_t> more = test::SpeechLike(rate, rate / 2, pitch);
    s.insert(s.end(), more.begin(), more.end());
    amr::AmrEncoder* e =
        wide ? amr::amrwbenc_init(path.c_str(), 1, 2) : amr::amrnbenc_init(path.c_str(), 1, 7);
    EXPECT_NE(e, nullptr);
    for (size_t at = 0; at + size_t(length) <= s.size(); at += size_t(length))
        EXPECT_GT(
            wide ? amr::amrwbenc_encode(e, s.data() + at) : amr::amrnbenc_encode(e, s.data() + at),
            0);
    EXPECT_TRUE(wide ? amr::amrwbenc_quit(e) : amr::amrnbenc_quit(e));
    return ReadFile(path);
}

TEST(AmrReader, EveryFrameDecodesToTwentyMilliseconds) {
    TempDir dir;
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide-band" : "narrow-band");
        const std::string path = dir / (wide ? "a.awb" : "a.amr");
        WriteDtxFile(path, wide, 140);
        const test::AmrFrames f = test::ParseAmr(path);
        ASSERT_TRUE(f.ok);
        const size_t frames = f.types.size();
        ASSERT_EQ(frames, 175u);  // 3.5 s
        const test::AmrAudio reference = test::DecodeAmrFrames(path);
        ASSERT_TRUE(reference.ok);

        CAmrReader reader;
        ASSERT_EQ(reader.Open(path, 0), 1);
        EXPECT_EQ(reader.GetSampleRate(), wide ? 16000 : 8000);
        EXPECT_EQ(reader.GetChannels(), 1);
        EXPECT_EQ(reader.GetOutputChannels(), 1);
        EXPECT_EQ(reader.GetBitsPerSample(), 16);
        EXPECT_EQ(reader.GetLength(), frames);
        EXPECT_EQ(reader.GetDuration(), 3);
        EXPECT_TRUE(reader.HoldsSampleBytes());
        // The coded bits over their 3.5 s: those of each mode and of the silence descriptors.
        long bits = 0;
        for (int type : f.types)
            bits += type == 15 ? 0 : type == (wide ? 9 : 8) ? (wide ? 40 : 39) : (wide ? 253 : 244);
        EXPECT_EQ(reader.GetBitrate(), bits * 50 / long(frames) / 1000);
        EXPECT_LT(reader.GetBitrate(), 12);  // the pause lowers the speech modes' rate
        const Delivered d = ReadAll(reader);
        EXPECT_TRUE(d.contractKept);
        EXPECT_EQ(d.lastPosition, frames);
        ASSERT_EQ(d.left.size(), reference.samples.size());
        EXPECT_TRUE(std::equal(d.left.begin(), d.left.end(), reference.samples.begin()));
        test::ExpectClosedTwiceIsEmpty(reader);
        test::ExpectNothingOpensBeforeAFile(reader, dir, "missing.amr");
    }
}

// "#!AMR_MC1.0\n" and "#!AMR-WB_MC1.0\n": a channel description, then one frame per channel in
// each 20 ms block. Channel 0 goes left, channel 1 right, a third is decoded and dropped.
TEST(AmrReader, MultiChannelFilesGiveTheirFirstTwoChannels) {
    TempDir dir;
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide-band" : "narrow-band");
        std::vector<std::vector<std::string>> channels;
        std::vector<std::vector<int16_t>> decoded;
        for (const double pitch : {110.0, 230.0, 170.0}) {
            const std::string path = dir / ("ch" + std::to_string(channels.size()));
            const std::string bytes = WriteDtxFile(path, wide, pitch);
            decoded.push_back(test::DecodeAmrFrames(path).samples);
            std::vector<std::string> frames;
            for (size_t at = wide ? 9 : 6; at < bytes.size();) {
                const int size = test::AmrFrameBytes(wide, (uint8_t(bytes[at]) >> 3) & 0x0F);
                frames.push_back(bytes.substr(at, size_t(size)));
                at += size_t(size);
            }
            channels.push_back(frames);
        }
        ASSERT_EQ(channels[0].size(), channels[1].size());
        ASSERT_EQ(channels[0].size(), channels[2].size());
        std::string file =
            std::string(wide ? "#!AMR-WB_MC1.0\n" : "#!AMR_MC1.0\n") + std::string("\0\0\0\x03", 4);
        for (size_t i = 0; i < channels[0].size(); ++i)
            file += channels[0][i] + channels[1][i] + channels[2][i];
        // A block cut short after its first channel's frame is not read.
        file += channels[0][0];
        WriteFile(dir / "mc.amr", file);

        CAmrReader reader;
        ASSERT_EQ(reader.Open(dir / "mc.amr", 0), 1);
        EXPECT_EQ(reader.GetChannels(), 3);
        EXPECT_EQ(reader.GetOutputChannels(), 2);
        EXPECT_EQ(reader.GetLength(), channels[0].size());
        const Delivered d = ReadAll(reader);
        EXPECT_TRUE(d.contractKept);
        ASSERT_EQ(d.left.size(), decoded[0].size());
        EXPECT_TRUE(std::equal(d.left.begin(), d.left.end(), decoded[0].begin()));
        ASSERT_EQ(d.right.size(), decoded[1].size());
        EXPECT_TRUE(std::equal(d.right.begin(), d.right.end(), decoded[1].begin()));
    }
}

TEST(AmrReader, RefusesWhatIsNoAmrStorageFile) {
    const test::OpenCase cases[] = {
        {"magic only", "#!AMR\n", true},
        {"wide-band magic only", "#!AMR-WB\n", true},
        {"magic without its line end", "#!AMR", false},
        {"wide-band magic cut", "#!AMR-W", false},
        {"other case", "#!amr\n\x3C", false},
        {"empty", "", false},
        {"RIFF", std::string("RIFF\0\0\0\0WAVE", 12), false},
        {"two channels", std::string("#!AMR_MC1.0\n\0\0\0\x02", 16), true},
        {"no channels", std::string("#!AMR_MC1.0\n\0\0\0\0", 16), false},
        {"channel description cut", std::string("#!AMR-WB_MC1.0\n\0\0", 17), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ExpectOpensOrRefusesCleanly<CAmrReader>(c, "in.amr");
    }
}

TEST(AmrReader, EveryCutOpensOrFailsCleanly) {
    TempDir dir;
    for (const bool wide : {false, true}) {
        const std::string bytes = WriteDtxFile(dir / "whole", wide, 150);
        test::ExpectEveryCutOpensOrFailsCleanly<CAmrReader>(dir, "cut.amr", bytes, wide ? 9 : 6,
                                                            400, 175 * 320,
                                                            wide ? "wide-band" : "narrow-band");
    }
}

}  // namespace
}  // namespace brevimo
