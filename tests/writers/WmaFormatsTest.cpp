// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The WMA format list: its order and de-duplication, what the runtime puts in it, and the choice
// of a format for a request.
#include <gtest/gtest.h>

#include "platform/wmrt/WmaRuntime.h"
#include "writers/WmaFormats.h"

namespace brevimo {
namespace {

WmaFormat F(int rate, int bitrate, int channels) {
    // The description reads bitrate@rate. For example, F(44100, 96000, 2) is "96000@44100".
    return {std::to_string(bitrate) + "@" + std::to_string(rate), rate, channels, bitrate};
}

TEST(FindWmaFormat, PicksByRateThenBitRate) {
    // The list is already in order of rate, then bit rate. Mono appears only as 48000@44100.
    const WmaFormatList list = {
        F(16000, 24000, 2),  F(32000, 32000, 2), F(32000, 48000, 2),  F(44100, 96000, 2),
        F(44100, 160000, 2), F(44100, 48000, 1), F(48000, 128000, 2),
    };
    // With this list, 128000 is 32000 from 96000 but 64000 from 192000.
    const WmaFormatList wide = {F(44100, 96000, 2), F(44100, 192000, 2)};
    const struct {
        const char* what;
        const WmaFormatList& list;
        int rate, bitrate, channels;
        int expectRate, expectBitrate;  // 0: not found
    } cases[] = {
        {"exact", list, 44100, 96000, 2, 44100, 96000},
        {"tie between 96000 and 160000 goes up", list, 44100, 128000, 2, 44100, 160000},
        {"96000 strictly closer than 192000", wide, 44100, 128000, 2, 44100, 96000},
        {"150000 nearer 192000", wide, 44100, 150000, 2, 44100, 192000},
        {"below every bit rate at the rate", list, 44100, 8000, 2, 44100, 96000},
        {"above every bit rate at the rate", list, 32000, 320000, 2, 32000, 48000},
        {"rate missing: lowest at the next higher rate", list, 22050, 128000, 2, 32000, 32000},
        {"rate above all: highest below", list, 96000, 8000, 2, 48000, 128000},
        {"only entries of the channel count count", list, 44100, 128000, 1, 44100, 48000},
        {"mono at a rate with stereo only", list, 32000, 32000, 1, 44100, 48000},
        {"no entry with that channel count", wide, 44100, 128000, 1, 0, 0},
        {"empty list", {}, 44100, 128000, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WmaFormat* f = FindWmaFormat(c.list, c.rate, c.bitrate, c.channels);
        // An expected rate of 0 means no format may be found.
        if (!c.expectRate) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->sampleRate, c.expectRate);
        EXPECT_EQ(f->bitrate, c.expectBitrate);
        // The format found always has the channel count asked for.
        EXPECT_EQ(f->channels, c.channels);
    }
}

// Auto asks for the source's rate and channels at a bit rate per channel that steps up at
// 22050 and 44100 Hz; otherwise the stored request goes to the list as it is.
TEST(SelectWmaFormat, AutoStepsTheBitRatePerChannelWithTheSourceRate) {
    WmaFormatList list;
    // The list holds 5 rates × 3 bit rates per channel × 2 channel counts = 30 entries. Stereo bit
    // rates are 32000, 64000 and 128000.
    for (int rate : {16000, 22050, 32000, 44100, 48000})
        for (int perChannel : {16000, 32000, 64000})
            for (int channels : {1, 2})
                InsertWmaFormat(list, F(rate, perChannel * channels, channels));
    // 96000@44100 stereo is not among the 30, so the stored-request cases can ask for it exactly.
    InsertWmaFormat(list, F(44100, 96000, 2));
    const struct {
        const char* what;
        int autoParams, storedRate, storedBitrate, storedChannels;
        int srcRate, srcChannels;
        int expectRate, expectBitrate, expectChannels;
    } cases[] = {
        {"auto below 22050 Hz", 1, 44100, 96000, 2, 16000, 2, 16000, 32000, 2},
        {"auto at 22050 Hz", 1, 44100, 96000, 2, 22050, 1, 22050, 32000, 1},
        {"auto at 32000 Hz", 1, 44100, 96000, 2, 32000, 2, 32000, 64000, 2},
        {"auto at 44100 Hz", 1, 44100, 96000, 2, 44100, 2, 44100, 128000, 2},
        {"auto at 48000 Hz mono", 1, 44100, 96000, 2, 48000, 1, 48000, 64000, 1},
        {"stored, whatever the source", 0, 44100, 96000, 2, 22050, 1, 44100, 96000, 2},
        {"stored mono from a stereo source", 0, 32000, 32000, 1, 44100, 2, 32000, 32000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WmaOptions o;
        o.AutoDestWMAEncodingParam = c.autoParams;
        o.WMASampleRate = c.storedRate;
        o.WMABitRate = c.storedBitrate;
        o.WMAChannels = c.storedChannels;
        // The source facts are the rate, then the channel count.
        const WmaFormat* f = SelectWmaFormat(o, list, {c.srcRate, c.srcChannels});
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->sampleRate, c.expectRate);
        EXPECT_EQ(f->bitrate, c.expectBitrate);
        EXPECT_EQ(f->channels, c.expectChannels);
    }
}

TEST(WmaFormatList, InsertKeepsOrderAndDropsTwins) {
    WmaFormatList list;
    for (const WmaFormat& f :
         {F(44100, 128000, 2), F(22050, 32000, 2), F(44100, 64000, 2), F(44100, 128000, 2),
          F(44100, 128000, 1), F(48000, 128000, 2), F(22050, 32000, 1), F(44100, 128000, 1)})
        InsertWmaFormat(list, f);
    std::vector<std::string> got;
    // Each key is the description and the channel count, so entries that differ only in channels
    // can be told apart.
    for (const WmaFormat& f : list) got.push_back(f.description + "/" + std::to_string(f.channels));
    // A twin in rate and bit rate with other channels goes before the entry already there.
    EXPECT_EQ(got,
              (std::vector<std::string>{"32000@22050/1", "32000@22050/2", "64000@44100/2",
                                        "128000@44100/1", "128000@44100/2", "128000@48000/2"}));
}

TEST(WmaFormatList, BuiltFromTheRuntime) {
    ASSERT_TRUE(wmrt::LoadWmaRuntime());
    // The list starts with a 1 bit/s entry, which would fail the bit-rate check below. Building
    // must therefore replace the list's contents, not add to them.
    WmaFormatList list = {F(1, 1, 1)};
    ASSERT_TRUE(BuildWmaFormatList(list));
    ASSERT_FALSE(list.empty());
    for (size_t i = 0; i < list.size(); ++i) {
        const WmaFormat& f = list[i];
        SCOPED_TRACE(f.description);
        // No description may contain "(A/V)".
        EXPECT_EQ(f.description.find("(A/V)"), std::string::npos);
        EXPECT_TRUE(f.channels == 1 || f.channels == 2);
        // The encoder refuses less than 24 kbit/s, so those formats of the set are not offered.
        EXPECT_GE(f.bitrate, 24000);
        if (i > 0) {
            const WmaFormat& p = list[i - 1];
            // The built list is sorted by rate, then bit rate.
            EXPECT_TRUE(p.sampleRate < f.sampleRate ||
                        (p.sampleRate == f.sampleRate && p.bitrate <= f.bitrate));
        }
    }
    const WmaFormat* f = FindWmaFormat(list, 44100, 128000, 2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->bitrate, 128000);
    EXPECT_NE(FindWmaFormat(list, 44100, 48000, 1), nullptr);

    // Without the runtime the list stays empty.
    wmrt::UnloadWmaRuntimeForTesting();
    wmrt::SetRuntimeNamesForTesting("no-such-encoder", nullptr);
    EXPECT_FALSE(wmrt::LoadWmaRuntime());
    // A failed build empties a list that was full before.
    EXPECT_FALSE(BuildWmaFormatList(list));
    EXPECT_TRUE(list.empty());
    // A missing muxer also makes loading fail.
    wmrt::SetRuntimeNamesForTesting("wmav2", "no-such-muxer");
    EXPECT_FALSE(wmrt::LoadWmaRuntime());
    // With both names null, loading succeeds again, so later tests find the runtime loaded.
    wmrt::SetRuntimeNamesForTesting(nullptr, nullptr);
    EXPECT_TRUE(wmrt::LoadWmaRuntime());
}

}  // namespace
}  // namespace brevimo
