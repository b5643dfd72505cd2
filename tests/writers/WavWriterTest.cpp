// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <type_traits>
#include <vector>

#include "base/PcmBlock.h"
#include "support/TestSupport.h"
#include "writers/WavWriter.h"

namespace brevimo {
namespace {

// One block over the test's planes: two channels when right is given.
template <class Writer, class T>
bool WriteBlock(Writer& w, const T* l, const std::type_identity_t<T>* r, int n) {
    // The sample format follows T, the block has two channels exactly when r is non-null, and its
    // rate is fixed at 44100 whatever rate the writer was opened with.
    return w.Write(WrapPlanes({44100, r ? 2 : 1, *FormatOfType<T>()}, n, l, r));
}

using test::ReadFile;
using test::TempDir;

// Little-endian 32-bit read. Each char goes through uint8_t first, so a byte above 127 is not
// sign-extended into the high bits. For example, bytes 0x34 0xB1 0x02 0x00 give 0x0002B134 =
// 176436, the RIFF size expected for the first header case.
uint32_t Get32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
// Little-endian 16-bit read, with each byte masked through uint8_t the same way.
uint16_t Get16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// Test samples that differ per channel and per frame, so a swapped or shifted channel shows.
std::vector<int16_t> Ramp16(size_t n, int seed) {
    std::vector<int16_t> v(n);
    // The arithmetic runs in size_t and keeps the value below 65536; the cast then wraps values of
    // 32768 and up to negatives. For example, seed 1 at i = 0 gives 104729 % 65536 = 39193, stored
    // as -26343.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((i * 7919 + seed * 104729) % 65536);
    return v;
}
std::vector<uint8_t> Ramp8(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    // The value wraps modulo 256 in the cast. With seed 1 the first sample is 97 and with seed 2
    // it is 194, so the two channels differ from the first frame on.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed * 97);
    return v;
}

// Writes `frames` frames in chunks of up to 1152, as a conversion does.
bool WriteAll(CWavWriter& w, int bits, const void* l, const void* r, size_t frames) {
    for (size_t pos = 0; pos < frames; pos += 1152) {
        // The last chunk takes what remains. For example, 2500 frames go as 1152, 1152 and 196.
        const int n = static_cast<int>(std::min<size_t>(1152, frames - pos));
        // Any width other than 16 is treated as 8-bit, unsigned samples.
        const bool ok = bits == 16
                            ? WriteBlock(w, static_cast<const int16_t*>(l) + pos,
                                         r ? static_cast<const int16_t*>(r) + pos : nullptr, n)
                            : WriteBlock(w, static_cast<const uint8_t*>(l) + pos,
                                         r ? static_cast<const uint8_t*>(r) + pos : nullptr, n);
        // Stops at the first refused chunk, so later chunks are never offered.
        if (!ok) return false;
    }
    return true;
}

TEST(WavWriterTest, HeaderDescribesTheData) {
    struct Case {
        bool stereo;
        int bits, rate;
        size_t frames;
        uint32_t fileSize, byteRate;
        uint16_t blockAlign;
    };
    // The file size is the 44-byte header plus frames × blockAlign, with blockAlign = channels ×
    // bits / 8 and byteRate = rate × blockAlign. For example, stereo 16-bit at 44100 Hz has
    // blockAlign 4 and byteRate 176400, and one second gives 44 + 176400 = 176444. Three mono
    // 16-bit frames give 44 + 6 = 50, and zero frames give the bare header.
    const Case cases[] = {
        {true, 16, 44100, 44100, 176444, 176400, 4}, {false, 8, 8000, 8000, 8044, 8000, 1},
        {true, 8, 11025, 1001, 44 + 2002, 22050, 2}, {false, 16, 22050, 3, 50, 44100, 2},
        {true, 16, 48000, 0, 44, 192000, 4},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stereo << " " << c.bits << " " << c.rate);
        // Every case writes the same path, so each Open lands on the previous case's file. The
        // exact sizes expected below show that nothing of the old file remains.
        const std::string path = dir / "out.wav";
        CWavWriter w;
        ASSERT_TRUE(w.Open(path, c.stereo, c.bits, c.rate));
        const auto l16 = Ramp16(c.frames, 1), r16 = Ramp16(c.frames, 2);
        const auto l8 = Ramp8(c.frames, 1), r8 = Ramp8(c.frames, 2);
        const void* l = c.bits == 16 ? static_cast<const void*>(l16.data()) : l8.data();
        const void* r = c.bits == 16 ? static_cast<const void*>(r16.data()) : r8.data();
        // The right plane is passed only for stereo, so mono cases write one channel.
        ASSERT_TRUE(WriteAll(w, c.bits, l, c.stereo ? r : nullptr, c.frames));
        ASSERT_TRUE(w.Close());

        const std::string b = ReadFile(path);
        ASSERT_EQ(b.size(), c.fileSize);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        // The RIFF size excludes the 8 bytes of the "RIFF" tag and the size field itself.
        EXPECT_EQ(Get32(b, 4), c.fileSize - 8);
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
        // The fmt chunk holds 16 bytes, and format tag 1 is plain PCM.
        EXPECT_EQ(Get32(b, 16), 16u);
        EXPECT_EQ(Get16(b, 20), 1);
        EXPECT_EQ(Get16(b, 22), c.stereo ? 2 : 1);
        EXPECT_EQ(Get32(b, 24), uint32_t(c.rate));
        EXPECT_EQ(Get32(b, 28), c.byteRate);
        EXPECT_EQ(Get16(b, 32), c.blockAlign);
        EXPECT_EQ(Get16(b, 34), c.bits);
        EXPECT_EQ(b.substr(36, 4), "data");
        // The data chunk size is everything after the 44-byte header.
        EXPECT_EQ(Get32(b, 40), c.fileSize - 44);
        // Samples follow interleaved, little-endian.
        if (c.frames > 0 && c.stereo && c.bits == 16) {
            // The first frame's left sample comes at byte 44 and its right sample right after it,
            // at byte 46.
            EXPECT_EQ(int16_t(Get16(b, 44)), l16[0]);
            EXPECT_EQ(int16_t(Get16(b, 46)), r16[0]);
        }
        if (c.frames > 0 && c.bits == 8) {
            // 8-bit samples are stored unsigned, exactly as given.
            EXPECT_EQ(uint8_t(b[44]), l8[0]);
        }
    }
}

TEST(WavWriterTest, EmptyFileReplacesAnOldOneAndClosesTwice) {
    TempDir dir;
    const std::string path = dir / "empty.wav";
    // A 5000-byte file already exists at the path. The writer must cut it down, not write over its
    // start.
    test::WriteFile(path, std::string(5000, 'x'));
    // The umask can only be read by setting it, so it is set to 0 and then restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    {
        CWavWriter w;
        ASSERT_TRUE(w.Open(path, true, 16, 44100));
        EXPECT_TRUE(w.Close());
        const std::string b = ReadFile(path);
        // A writer closed without data leaves only the 44-byte header: RIFF size 36, data size 0.
        ASSERT_EQ(b.size(), 44u);
        EXPECT_EQ(Get32(b, 4), 36u);
        EXPECT_EQ(Get32(b, 40), 0u);
        // A second Close still reports success and must not rewrite the file.
        EXPECT_TRUE(w.Close());
        EXPECT_EQ(ReadFile(path), b);
        // A closed writer takes no data.
        const int16_t s[1] = {1};
        // The writer refuses data after Close.
        EXPECT_FALSE(WriteBlock(w, s, s, 1));
    }
    EXPECT_EQ(ReadFile(path).size(), 44u);  // the destructor does not touch a closed file

    const std::string fresh = dir / "fresh.wav";
    {
        CWavWriter w;
        ASSERT_TRUE(w.Open(fresh, false, 8, 8000));
    }  // closed by the destructor
    // The destructor finishes the header just as Close does, so the RIFF size is 36.
    EXPECT_EQ(Get32(ReadFile(fresh), 4), 36u);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    // A new file gets 0644 less the process umask. For example, a umask of 022 leaves 0644, and
    // 077 leaves 0600.
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
}

TEST(WavWriterTest, LibsndfileReadsBackTheSamples) {
    struct Case {
        bool stereo;
        int bits, rate;
        size_t frames;
    };
    const Case cases[] = {
        {true, 16, 44100, 5000},
        {false, 16, 22050, 2500},
        {true, 8, 8000, 3000},
        {false, 8, 11025, 777},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stereo << " " << c.bits << " " << c.rate);
        const std::string path = dir / "read.wav";
        const auto l16 = Ramp16(c.frames, 3), r16 = Ramp16(c.frames, 4);
        const auto l8 = Ramp8(c.frames, 3), r8 = Ramp8(c.frames, 4);
        CWavWriter w;
        ASSERT_TRUE(w.Open(path, c.stereo, c.bits, c.rate));
        const void* l = c.bits == 16 ? static_cast<const void*>(l16.data()) : l8.data();
        const void* r = c.bits == 16 ? static_cast<const void*>(r16.data()) : r8.data();
        ASSERT_TRUE(WriteAll(w, c.bits, l, c.stereo ? r : nullptr, c.frames));
        ASSERT_TRUE(w.Close());

        SF_INFO info{};
        SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
        // libsndfile must see PCM_16 for 16 bits and unsigned PCM_U8 for 8 bits.
        EXPECT_EQ(info.format,
                  SF_FORMAT_WAV | (c.bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_U8));
        EXPECT_EQ(info.channels, c.stereo ? 2 : 1);
        EXPECT_EQ(info.samplerate, c.rate);
        // The frame count must match exactly, so neither padding nor a short data chunk passes.
        ASSERT_EQ(info.frames, sf_count_t(c.frames));
        std::vector<short> got(c.frames * info.channels);
        EXPECT_EQ(sf_read_short(sf, got.data(), sf_count_t(got.size())), sf_count_t(got.size()));
        sf_close(sf);
        // libsndfile hands 8-bit samples out as (u - 128) << 8.
        auto expected = [&](size_t i, int ch) -> short {
            if (c.bits == 16) return ch == 0 ? l16[i] : r16[i];
            // For example, a stored 97 reads back as (97 - 128) × 256 = -7936.
            return short(((ch == 0 ? l8[i] : r8[i]) - 128) * 256);
        };
        for (size_t i = 0; i < c.frames; ++i)
            for (int ch = 0; ch < info.channels; ++ch)
                ASSERT_EQ(got[i * info.channels + ch], expected(i, ch)) << i << " ch " << ch;
    }
}

TEST(WavWriterTest, FullDiskIsReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // 100000 stereo 16-bit frames make 400000 data bytes, enough that the full device fails
    // somewhere along the way.
    const auto l = Ramp16(100000, 1), r = Ramp16(100000, 2);
    CWavWriter w;
    // The failure may show at Open (header), at a Write (buffer full) or at Close (last flush);
    // it must show somewhere.
    const bool ok = w.Open("/dev/full", true, 16, 44100) &&
                    WriteAll(w, 16, l.data(), r.data(), l.size()) && w.Close();
    // The && chain stops at the first failure, so once one step fails the later steps never run.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST(WavWriterTest, BadOpenCreatesNothing) {
    TempDir dir;
    CWavWriter w;
    // The parent folder does not exist.
    EXPECT_FALSE(w.Open(dir / "missing/out.wav", true, 16, 44100));
    // 24 bits per sample is refused.
    EXPECT_FALSE(w.Open(dir / "w24.wav", true, 24, 44100));
    EXPECT_FALSE(w.Open(dir / "rate0.wav", true, 16, 0));
    EXPECT_FALSE(w.Open(dir / "rateHuge.wav", true, 16, 0x7FFFFFFF));
    // None of the refused Opens leaves a file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    const int16_t s[1] = {0};
    // A writer that never opened refuses data, but Close still succeeds.
    EXPECT_FALSE(WriteBlock(w, s, s, 1));
    EXPECT_TRUE(w.Close());
}

TEST(WavWriterTest, WrongWidthOrMissingChannelIsRefused) {
    TempDir dir;
    const int16_t s16[4] = {1, 2, 3, 4};
    const uint8_t s8[4] = {1, 2, 3, 4};
    CWavWriter w16, w8;
    ASSERT_TRUE(w16.Open(dir / "a.wav", true, 16, 8000));
    ASSERT_TRUE(w8.Open(dir / "b.wav", false, 8, 8000));
    EXPECT_FALSE(WriteBlock(w16, s8, s8, 4));
    // A stereo writer refuses a block that has only one channel.
    EXPECT_FALSE(WriteBlock(w16, s16, nullptr, 4));
    EXPECT_FALSE(WriteBlock(w16, s16, s16, -1));
    EXPECT_FALSE(WriteBlock(w8, s16, nullptr, 4));
    // Four mono 8-bit frames are 4 bytes, so the file is 48 bytes: 44 + 4.
    EXPECT_TRUE(WriteBlock(w8, s8, nullptr, 4));
    EXPECT_TRUE(w16.Close());
    EXPECT_TRUE(w8.Close());
    // The refused blocks wrote nothing, so a.wav keeps only its header.
    EXPECT_EQ(ReadFile(dir / "a.wav").size(), 44u);
    EXPECT_EQ(ReadFile(dir / "b.wav").size(), 48u);
}

// The header's sizes are 32-bit: a chunk that would take the data past the limit is refused
// whole, and what was written before keeps a correct header.
TEST(WavWriterTest, DataBeyondTheSizeLimitIsRefused) {
    TempDir dir;
    const std::string path = dir / "limit.wav";
    const auto s = Ramp16(64, 5);
    // The data limit here is 100 bytes, so the test can reach it with a few small blocks.
    CWavWriter w(100);
    ASSERT_TRUE(w.Open(path, false, 16, 8000));
    EXPECT_TRUE(WriteBlock(w, s.data(), nullptr, 40));   // 80 bytes
    // Adding 22 bytes to 80 would make 102, past 100, so the whole block is refused and none of it
    // is written.
    EXPECT_FALSE(WriteBlock(w, s.data(), nullptr, 11));  // 102: too many
    // Adding 20 bytes makes exactly 100, which is still allowed.
    EXPECT_TRUE(WriteBlock(w, s.data(), nullptr, 10));   // exactly 100
    EXPECT_FALSE(WriteBlock(w, s.data(), nullptr, 1));
    EXPECT_TRUE(w.Close());
    const std::string b = ReadFile(path);
    // 44 + 100 bytes in all, so the RIFF size is 136.
    ASSERT_EQ(b.size(), 144u);
    EXPECT_EQ(Get32(b, 4), 136u);
    EXPECT_EQ(Get32(b, 40), 100u);
}

// Auto hands the source's samples over as they are; otherwise each stored value is taken, 0
// standing for the source's, and the samples are converted even where nothing changes.
TEST(WavEncoding, AutoKeepsTheSourceElseEachStoredValueOrTheSources) {
    // The source is 22050 Hz, mono, 8-bit.
    const WavSourceFacts source{22050, 1, 8};
    const struct {
        const char* what;
        int autoParams, rate, channels, bits;
        WavEncoding expect;
    } cases[] = {
        {"auto ignores the stored values", 1, 44100, 2, 16, {22050, 1, 8, true}},
        {"stored values", 0, 48000, 2, 16, {48000, 2, 16, false}},
        {"0 takes the source's", 0, 0, 0, 0, {22050, 1, 8, false}},
        {"rate stored, the rest the source's", 0, 8000, 0, 0, {8000, 1, 8, false}},
        {"a width the writer refuses is passed on", 0, 44100, 6, 24, {44100, 6, 24, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WavOptions o;
        o.AutoDestWAVEncodingParam = c.autoParams;
        o.WAVSampleRate = c.rate;
        o.WAVChannelNum = c.channels;
        o.WAVBitsPerSample = c.bits;
        const WavEncoding e = SelectWavEncoding(o, source);
        EXPECT_EQ(e.sampleRate, c.expect.sampleRate);
        EXPECT_EQ(e.channels, c.expect.channels);
        EXPECT_EQ(e.bitsPerSample, c.expect.bitsPerSample);
        EXPECT_EQ(e.asSource, c.expect.asSource);
    }
}

}  // namespace
}  // namespace brevimo
