// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The AMR writer against the encoder libraries called directly: framing of uneven chunks, the
// zero-padded last frame, band, mode and DTX as each frame's header byte shows them, and the
// failures that must not pass as success.
#include <gtest/gtest.h>

extern "C" {
#include <opencore-amrnb/interf_enc.h>
#include <vo-amrwbenc/enc_if.h>
}

#include <numeric>

#include "base/PathUtils.h"
#include "support/TestSupport.h"
#include "writers/AmrDecode.h"
#include "writers/AmrWriter.h"

namespace brevimo {
namespace {

using test::ReadFile;
using test::TempDir;

int RateOf(bool narrow) {
    return narrow ? 8000 : 16000;
}

// The file the encoder library makes of `samples` when every frame, the zero-padded last one
// included, is handed to it directly.
std::string DirectEncoding(bool narrow, int mode, int dtx, const std::vector<int16_t>& samples) {
    const size_t length = narrow ? 160 : 320;
    std::vector<int16_t> padded = samples;
    padded.resize((samples.size() + length - 1) / length * length, 0);
    std::string file = narrow ? "#!AMR\n" : "#!AMR-WB\n";
    void* state = narrow ? Encoder_Interface_init(dtx) : E_IF_init();
    unsigned char frame[64];
    for (size_t at = 0; at < padded.size(); at += length) {
        const int n = narrow ? Encoder_Interface_Encode(state, static_cast<Mode>(mode),
                                                        padded.data() + at, frame, 0)
                             : E_IF_encode(state, mode, padded.data() + at, frame, dtx);
        file.append(reinterpret_cast<const char*>(frame), size_t(n));
    }
    if (narrow)
        Encoder_Interface_exit(state);
    else
        E_IF_exit(state);
    return file;
}

// Sets the writer up for one band and opens `path`.
bool OpenFor(CAmrWriter& w, const std::string& path, bool narrow, int mode = 4, int dtx = 0) {
    w.SetNarrowBand(narrow);
    w.SetDtx(dtx);
    if (narrow)
        w.SetNbMode(mode);
    else
        w.SetWbMode(mode);
    return w.Open(path);
}

TEST(AmrWriter, ChunksAreCutIntoFramesWithTheTailKept) {
    const struct {
        bool narrow;
        std::vector<int> chunks;
        std::vector<std::pair<int64_t, int>> after;  // frames encoded, samples pending
    } cases[] = {
        // 1152 = 7 x 160 + 32; then 32 + 1152 = 7 x 160 + 64.
        {true, {1152, 1152}, {{7, 32}, {14, 64}}},
        {false, {1152, 1152}, {{3, 192}, {7, 64}}},
        // A chunk that exactly completes the pending frame; then nothing at all.
        {true, {100, 60, 0}, {{0, 100}, {1, 0}, {1, 0}}},
        {false, {319, 1, 640, 0}, {{0, 319}, {1, 0}, {3, 0}, {3, 0}}},
        // Growing pieces across frame boundaries.
        {true, {1, 158, 2, 480, 159}, {{0, 1}, {0, 159}, {1, 1}, {4, 1}, {5, 0}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        CAmrWriter w;
        ASSERT_TRUE(OpenFor(w, dir / "a", c.narrow));
        const auto input = test::SpeechLike(RateOf(c.narrow), 4000, 150);
        size_t at = 0;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            ASSERT_TRUE(w.Write(input.data() + at, c.chunks[i]));
            at += size_t(c.chunks[i]);
            EXPECT_EQ(w.FramesEncoded(), c.after[i].first) << "narrow " << c.narrow << " #" << i;
            EXPECT_EQ(w.PendingCount(), c.after[i].second) << "narrow " << c.narrow << " #" << i;
        }
    }
}

TEST(AmrWriter, FileEqualsTheLibrarysOwnFramingOfTheZeroPaddedStream) {
    // Whatever the chunking, the file is the encoder's output for the stream cut into frames
    // from its start, the last partial frame padded with zeros: ceil(N / L) frames.
    const std::vector<std::vector<int>> chunkings = {
        {1152, 1152, 1152, 1152},      // k = 128 (NB), 128 (WB) pending at Close
        {160, 320, 480, 640},          // whole frames only: nothing pending at Close
        {1, 2, 3, 500, 7, 1000, 13},   // odd pieces
        {4800},                        // one chunk far longer than a frame
        {159},                         // less than one frame in all
    };
    for (bool narrow : {true, false}) {
        for (const auto& chunks : chunkings) {
            const int total = std::accumulate(chunks.begin(), chunks.end(), 0);
            SCOPED_TRACE((narrow ? "narrow-band, " : "wide-band, ") + std::to_string(total));
            const auto input = test::SpeechLike(RateOf(narrow), total, 120);
            TempDir dir;
            const int mode = narrow ? 7 : 8;
            {
                CAmrWriter w;
                ASSERT_TRUE(OpenFor(w, dir / "a", narrow, mode));
                size_t at = 0;
                for (int n : chunks) {
                    ASSERT_TRUE(w.Write(input.data() + at, n));
                    at += size_t(n);
                }
                ASSERT_TRUE(w.Close());
                EXPECT_TRUE(w.Close()) << "a second Close has nothing to do";
            }
            EXPECT_EQ(input, test::SpeechLike(RateOf(narrow), total, 120))
                << "the caller's samples are only read";
            const std::string file = ReadFile(dir / "a");
            EXPECT_EQ(file, DirectEncoding(narrow, mode, 0, input));
            const test::AmrFrames f = test::ParseAmr(dir / "a");
            ASSERT_TRUE(f.ok);
            const int length = narrow ? 160 : 320;
            EXPECT_EQ(f.types.size(), size_t((total + length - 1) / length));
        }
    }
}

TEST(AmrWriter, EveryModeGivesFramesOfItsSize) {
    for (bool narrow : {true, false}) {
        const auto input = test::SpeechLike(RateOf(narrow), RateOf(narrow), 140);
        for (int mode = 0; mode < (narrow ? 8 : 9); ++mode) {
            SCOPED_TRACE((narrow ? "narrow-band mode " : "wide-band mode ") + std::to_string(mode));
            TempDir dir;
            CAmrWriter w;
            ASSERT_TRUE(OpenFor(w, dir / "a", narrow, mode));
            ASSERT_TRUE(w.Write(input.data(), int(input.size())));
            ASSERT_TRUE(w.Close());
            const test::AmrFrames f = test::ParseAmr(dir / "a");
            ASSERT_TRUE(f.ok);
            EXPECT_EQ(f.wide, !narrow);
            ASSERT_EQ(f.types.size(), 50u);
            for (int type : f.types) ASSERT_EQ(type, mode);
            const size_t header = narrow ? 6 : 9;
            EXPECT_EQ(ReadFile(dir / "a").size(),
                      header + 50 * size_t(test::AmrFrameBytes(!narrow, mode)));
        }
    }
}

TEST(AmrWriter, DtxSendsSilenceDescriptorsOnlyWhenOn) {
    for (bool narrow : {true, false}) {
        const int rate = RateOf(narrow);
        // Speech, then two seconds of silence, then speech again.
        auto input = test::SpeechLike(rate, rate, 130);
        input.resize(size_t(rate) * 3, 0);
        const auto more = test::SpeechLike(rate, rate, 130);
        input.insert(input.end(), more.begin(), more.end());
        for (int dtx : {0, 1}) {
            SCOPED_TRACE((narrow ? "narrow-band, DTX " : "wide-band, DTX ") + std::to_string(dtx));
            TempDir dir;
            CAmrWriter w;
            ASSERT_TRUE(OpenFor(w, dir / "a", narrow, narrow ? 7 : 2, dtx));
            ASSERT_TRUE(w.Write(input.data(), int(input.size())));
            ASSERT_TRUE(w.Close());
            const test::AmrFrames f = test::ParseAmr(dir / "a");
            ASSERT_TRUE(f.ok);
            ASSERT_EQ(f.types.size(), 200u) << "every frame is in the file, sent or not";
            const int sid = narrow ? 8 : 9;
            const auto sids = std::count(f.types.begin(), f.types.end(), sid);
            const auto empty = std::count(f.types.begin(), f.types.end(), 15);
            if (dtx) {
                EXPECT_GT(sids, 0);
                EXPECT_GT(empty, 50) << "most silent frames are not sent";
                // Speech frames keep their mode.
                EXPECT_EQ(f.types.front(), narrow ? 7 : 2);
                EXPECT_EQ(f.types[180], narrow ? 7 : 2);
            } else {
                EXPECT_EQ(sids + empty, 0);
            }
            EXPECT_EQ(ReadFile(dir / "a"), DirectEncoding(narrow, narrow ? 7 : 2, dtx, input));
        }
    }
}

TEST(AmrWriter, SetNarrowBandStartsOverAfterModesAndDtx) {
    const struct {
        bool narrow;
        bool wideFile;
        int type;  // 7.40 and 15.85 kbit/s
    } cases[] = {{true, false, 4}, {false, true, 4}};
    for (const auto& c : cases) {
        TempDir dir;
        CAmrWriter w;
        w.SetNarrowBand(!c.narrow);
        w.SetNbMode(7);
        w.SetWbMode(8);
        w.SetDtx(1);
        w.SetNarrowBand(c.narrow);
        ASSERT_TRUE(w.Open(dir / "a"));
        std::vector<int16_t> silence(size_t(RateOf(c.narrow)), 0);
        ASSERT_TRUE(w.Write(silence.data(), int(silence.size())));
        ASSERT_TRUE(w.Close());
        const test::AmrFrames f = test::ParseAmr(dir / "a");
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.wide, c.wideFile);
        // Silence without DTX is still sent frame by frame in the default mode.
        EXPECT_EQ(std::count(f.types.begin(), f.types.end(), c.type), 50) << c.narrow;
    }

    // Set on an open writer, it finishes that file first, its partial frame padded.
    TempDir dir;
    CAmrWriter w;
    ASSERT_TRUE(OpenFor(w, dir / "a", true, 0));
    const auto input = test::SpeechLike(8000, 500, 100);
    ASSERT_TRUE(w.Write(input.data(), 500));
    EXPECT_TRUE(w.SetNarrowBand(false));
    EXPECT_EQ(w.PendingCount(), 0);
    EXPECT_EQ(w.FrameLength(), 320);
    EXPECT_EQ(ReadFile(dir / "a"), DirectEncoding(true, 0, 0, input));
}

TEST(AmrWriter, RefusedOpensLeaveNothing) {
    const struct {
        const char* what;
        bool setBand, narrow;
        int mode;
        const char* name;
    } cases[] = {
        {"narrow-band mode 8", true, true, 8, "a"},
        {"narrow-band mode -1", true, true, -1, "a"},
        {"wide-band mode 9", true, false, 9, "a"},
        {"wide-band mode -1", true, false, -1, "a"},
        {"no band chosen", false, true, 4, "a"},
        {"missing folder", true, true, 4, "no/such/folder/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        CAmrWriter w;
        if (c.setBand) w.SetNarrowBand(c.narrow);
        if (c.narrow)
            w.SetNbMode(c.mode);
        else
            w.SetWbMode(c.mode);
        EXPECT_FALSE(w.Open(dir / c.name));
        EXPECT_FALSE(FileExists(dir / c.name));
        int16_t samples[400] = {};
        EXPECT_FALSE(w.Write(samples, 400)) << "nothing is open";
        EXPECT_TRUE(w.Close());
        EXPECT_FALSE(FileExists(dir / c.name));
    }

    // An existing file is left alone when the mode is refused.
    TempDir dir;
    test::WriteFile(dir / "keep", "older");
    CAmrWriter w;
    w.SetNarrowBand(true);
    w.SetNbMode(12);
    EXPECT_FALSE(w.Open(dir / "keep"));
    EXPECT_EQ(ReadFile(dir / "keep"), "older");
}

TEST(AmrWriter, WriteAndCloseReportAFullDevice) {
    if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (bool narrow : {true, false}) {
        CAmrWriter w;
        // Opens fine: the header waits in the stream buffer.
        ASSERT_TRUE(OpenFor(w, "/dev/full", narrow, narrow ? 7 : 8));
        const auto input = test::SpeechLike(RateOf(narrow), RateOf(narrow) * 4, 120);
        bool written = true;
        for (size_t at = 0; at < input.size() && written; at += 1152)
            written = w.Write(input.data() + at, int(std::min<size_t>(1152, input.size() - at)));
        EXPECT_FALSE(written) << "the device refused the frames";
        EXPECT_FALSE(w.Write(input.data(), 1)) << "and the writer stays failed";
        EXPECT_FALSE(w.Close());
        EXPECT_TRUE(w.Close());
    }
    // Less than a buffer's worth: only Close, which flushes, sees the failure.
    CAmrWriter w;
    ASSERT_TRUE(OpenFor(w, "/dev/full", true));
    const auto input = test::SpeechLike(8000, 800, 120);
    EXPECT_TRUE(w.Write(input.data(), 800));
    EXPECT_FALSE(w.Close());
}

}  // namespace
}  // namespace brevimo
