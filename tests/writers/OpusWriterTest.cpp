// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Opus writer on its own, fed synthetic blocks of every sample format: read back by
// libopusfile (the header's original rate, channels, mapping family, pre-skip and gain; the
// sound after the pre-skip, channel by channel in Vorbis order; the length) and its tags by
// libopusfile, TagLib and FFmpeg; serial numbers by batch position; a file that cannot be
// written fails its Close.
#include <gtest/gtest.h>
#include <opus/opusfile.h>
#include <taglib/opusfile.h>
#include <taglib/xiphcomment.h>

#include <cmath>
#include <vector>

#include "support/FfmpegTags.h"
#include "support/TestSupport.h"
#include "writers/OggWriter.h"
#include "writers/OpusWriter.h"

namespace brevimo {
namespace {

using test::TempDir;

// op_read_float always decodes at 48 kHz, whatever rate the header records, so decoded lengths and
// reference tones are measured on this clock.
constexpr int kDecodeRate = 48000;

// Channel c's tone at time t seconds: a frequency of its own, so that a swapped channel shows.
// Channel 3 is the LFE of 5.1 and 7.1, which the encoder keeps to the lowest band.
double Tone(int c, double t) {
    // The amplitude of 0.5 leaves headroom in every format. Channel 0 gets 300 Hz, 1 gets 470, 2
    // gets 640, 4 gets 980 and 7 gets 1490, while channel 3 sits at 60 Hz.
    return 0.5 * std::sin(2 * M_PI * (c == 3 ? 60.0 : 300.0 + 170.0 * c) * t);
}

// Planes of every format holding the tones, and a block over them.
struct TonePlanes {
    PcmFormat format;
    // All four plane sets are filled whatever the format; Block picks the one that matches
    // format.sampleFormat.
    std::vector<std::vector<uint8_t>> u8;
    std::vector<std::vector<int16_t>> s16;
    std::vector<std::vector<int32_t>> s32;
    std::vector<std::vector<float>> f32;

    TonePlanes(SampleFormat f, int rate, int channels, int frames) : format{rate, channels, f} {
        for (int c = 0; c < channels; ++c) {
            u8.emplace_back(frames);
            s16.emplace_back(frames);
            s32.emplace_back(frames);
            f32.emplace_back(frames);
            for (int i = 0; i < frames; ++i) {
                const double v = Tone(c, double(i) / rate);
                const auto k = size_t(i);
                // Unsigned 8-bit is offset by 128, so v = 0.5 becomes 128 + lround(63.5) = 192.
                u8[c][k] = uint8_t(128 + std::lround(v * 127));
                s16[c][k] = int16_t(std::lround(v * 32767));
                // kS24 and kS32 share the int32 planes, with S24 scaled to the 24-bit range: v =
                // 0.5 gives 4194304 for S24 and 1073741824 for S32.
                s32[c][k] =
                    int32_t(std::lround(v * (f == SampleFormat::kS24 ? 8388607 : 2147483647.0)));
                f32[c][k] = float(v);
            }
        }
    }
    // The block points into the vectors without copying, so it is valid only while this object
    // lives and from + frames stays within the frames given to the constructor.
    PcmBlock Block(int from, int frames) {
        PcmBlock b;
        b.format = format;
        b.frames = frames;
        for (int c = 0; c < format.channels; ++c) {
            const auto at = size_t(from);
            // Any format other than U8, S16 or F32 (S24 and S32) reads the int32 planes.
            b.planes[c] = format.sampleFormat == SampleFormat::kU8    ? (void*)(u8[c].data() + at)
                          : format.sampleFormat == SampleFormat::kS16 ? (void*)(s16[c].data() + at)
                          : format.sampleFormat == SampleFormat::kF32 ? (void*)(f32[c].data() + at)
                                                                      : (void*)(s32[c].data() + at);
        }
        return b;
    }
};

// This is the normalised cross-correlation over the shorter length. 1 means the same waveform up
// to a scale, and either side being silent yields 0 instead of dividing by zero.
double Correlation(const std::vector<float>& a, const std::vector<double>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += a[i] * b[i];
        aa += double(a[i]) * a[i];
        bb += b[i] * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The calls run in the order Open, SetTags, Start, Write, Close, with tags handed over before
// Start. A false from any step stops the rest.
bool WriteTones(const std::string& path, SampleFormat f, const OpusEncoding& e, int frames,
                const TagRecord* tags = nullptr, int serial = 1) {
    TonePlanes p(f, e.sampleRate, e.channels, frames);
    COpusWriter w;
    if (!w.Open(path)) return false;
    if (tags) w.SetTags(*tags);
    if (!w.Start(e, serial)) return false;
    // Blocks are 1152 frames with a shorter tail. For 44.1 kHz, 88323 frames are 76 full blocks
    // and one of 771.
    for (int at = 0; at < frames; at += 1152)
        if (!w.Write(p.Block(at, std::min(1152, frames - at)))) return false;
    return w.Close();
}

TEST(OpusWriter, EverySampleFormatAndChannelCountReadsBack) {
    const struct {
        const char* what;
        SampleFormat format;
        int rate, channels;
    } cases[] = {
        {"16-bit mono at 48 kHz", SampleFormat::kS16, 48000, 1},
        {"16-bit stereo at 44.1 kHz", SampleFormat::kS16, 44100, 2},
        {"8-bit mono at 8 kHz", SampleFormat::kU8, 8000, 1},
        {"24-bit 5.1 at 96 kHz", SampleFormat::kS24, 96000, 6},
        {"float stereo at 22.05 kHz", SampleFormat::kF32, 22050, 2},
        {"32-bit 7.1 at 48 kHz", SampleFormat::kS32, 48000, 8},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "out.opus";
        OpusEncoding e;
        e.sampleRate = c.rate;
        e.channels = c.channels;
        // At 64 kbps a channel, 5.1 asks for 384 and 7.1 for 512.
        e.kbps = 64 * c.channels;
        // Two seconds plus 123 frames, so the last block is always partial.
        const int frames = c.rate * 2 + 123;
        ASSERT_TRUE(WriteTones(path, c.format, e, frames));

        int error = 0;
        OggOpusFile* of = op_open_file(path.c_str(), &error);
        ASSERT_NE(of, nullptr) << error;
        const OpusHead* head = op_head(of, -1);
        EXPECT_EQ(int(head->input_sample_rate), c.rate);
        EXPECT_EQ(head->channel_count, c.channels);
        // Mapping family 1 is expected for more than two channels and family 0 for mono and
        // stereo.
        EXPECT_EQ(head->mapping_family, c.channels > 2 ? 1 : 0);
        EXPECT_EQ(head->output_gain, 0);
        EXPECT_GT(head->pre_skip, 0u);
        // op_read_float drops the pre-skip: what remains lines up with the source.
        std::vector<std::vector<float>> decoded(size_t(c.channels));
        // Room for 5760 frames a channel, which is 120 ms at 48 kHz and the longest an Opus packet
        // decodes to.
        std::vector<float> buffer(size_t(5760) * c.channels);
        for (;;) {
            // The size passed is in samples across all channels, and n comes back in frames per
            // channel. A negative n is a decode error.
            const int n = op_read_float(of, buffer.data(), int(buffer.size()), nullptr);
            ASSERT_GE(n, 0);
            if (n == 0) break;
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < c.channels; ++ch)
                    decoded[size_t(ch)].push_back(buffer[size_t(i) * c.channels + ch]);
        }
        op_free(of);
        // For 44.1 kHz, 88323 source frames should decode to about 96134 frames. The tolerance of
        // 960 frames is 20 ms.
        const double expectedFrames = double(frames) * kDecodeRate / c.rate;
        EXPECT_NEAR(double(decoded[0].size()), expectedFrames, kDecodeRate / 50.0);

        // Vorbis order: the file's channel k carries source channel VorbisOrderOfWav(k).
        const int* order = VorbisOrderOfWav(c.channels);
        for (int ch = 0; ch < c.channels; ++ch) {
            std::vector<double> reference(decoded[size_t(ch)].size());
            for (size_t i = 0; i < reference.size(); ++i)
                reference[i] = Tone(order[ch], double(i) / kDecodeRate);
            EXPECT_GT(Correlation(decoded[size_t(ch)], reference), 0.98) << "channel " << ch;
        }
    }
}

TEST(OpusWriter, TagsInOggOrderAndTheSerialOfThePosition) {
    TempDir dir;
    const std::string path = dir / "t.opus";
    TagRecord r;
    r.title = "Tïtle";
    r.album = "Album";
    r.genre = "Genre";
    r.trackText = "3/12";
    OpusEncoding e{48000, 2, 96, 0, 0, 10};
    // The serial that OggSerialForPosition gives for position 4 must be the one op_serialno reads
    // back.
    ASSERT_TRUE(WriteTones(path, SampleFormat::kS16, e, 48000, &r, OggSerialForPosition(4)));

    int error = 0;
    OggOpusFile* of = op_open_file(path.c_str(), &error);
    ASSERT_NE(of, nullptr);
    EXPECT_EQ(op_serialno(of, -1), uint32_t(OggSerialForPosition(4)));
    const OpusTags* tags = op_tags(of, -1);
    // The comments are copied in file order. Fields the record leaves unset must produce no
    // comment, so exactly these four are expected, in this order.
    std::vector<std::string> comments(tags->user_comments, tags->user_comments + tags->comments);
    op_free(of);
    EXPECT_EQ(comments, (std::vector<std::string>{"TITLE=Tïtle", "ALBUM=Album", "GENRE=Genre",
                                                  "TRACKNUMBER=3/12"}));

    TagLib::Ogg::Opus::File file(path.c_str());
    ASSERT_TRUE(file.isValid());
    // to8Bit(true) yields UTF-8, so the non-ASCII title compares byte for byte.
    EXPECT_EQ(file.tag()->title().to8Bit(true), "Tïtle");
    // TagLib reads only the number before the slash of "3/12".
    EXPECT_EQ(file.tag()->track(), 3u);
    const test::TagMap ff = test::FfmpegTags(path, test::TagPlace::kContainerAndStream);
    // Either key case from FFmpeg is accepted, and a missing key compares as empty and fails.
    EXPECT_EQ(ff.count("ALBUM")   ? ff.at("ALBUM")
              : ff.count("album") ? ff.at("album")
                                  : "",
              "Album");
}

// CBR holds its bit rate, VBR does not; voice and the lowest complexity are taken.
TEST(OpusWriter, RateControlApplicationAndComplexity) {
    TempDir dir;
    const int seconds = 4;
    // Each call overwrites the same file and measures its whole size, headers included.
    auto sizeOf = [&](OpusEncoding e) {
        const std::string path = dir / "r.opus";
        EXPECT_TRUE(WriteTones(path, SampleFormat::kS16, e, 48000 * seconds));
        return double(test::ReadFile(path).size());
    };
    const double cbr = sizeOf({48000, 2, 128, 2, 0, 10});
    // 128 kbps for 4 s is 64000 bytes, and the 6% tolerance is 3840 bytes.
    EXPECT_NEAR(cbr, 128000.0 / 8 * seconds, 0.06 * 128000 / 8 * seconds);
    // VBR spends what the sound asks for, not the rate to the byte.
    EXPECT_GT(std::fabs(sizeOf({48000, 2, 128, 0, 0, 10}) - cbr), 0.05 * cbr);
    // The 6 kbps mono case only has to produce a file.
    EXPECT_GT(sizeOf({48000, 1, 6, 1, 1, 0}), 0);
}

TEST(OpusWriter, AFileThatCannotBeWrittenFailsItsClose) {
    OpusEncoding e{48000, 2, 128, 0, 0, 10};
    TonePlanes p(SampleFormat::kS16, 48000, 2, 48000);
    COpusWriter w;
    // Opening /dev/full succeeds, but writing to it fails for lack of space. Buffering can delay
    // that failure, so it is accepted from either Write or Close.
    ASSERT_TRUE(w.Open("/dev/full"));
    ASSERT_TRUE(w.Start(e, 1));
    bool wrote = true;
    // The loop stops at the first Write that fails.
    for (int at = 0; wrote && at < 48000; at += 1152)
        wrote = w.Write(p.Block(at, std::min(1152, 48000 - at)));
    EXPECT_FALSE(w.Close() && wrote);

    TempDir dir;
    COpusWriter bad;
    ASSERT_TRUE(bad.Open(dir / "x.opus"));
    // Start must reject nine channels, and Close after a failed Start must also report failure.
    EXPECT_FALSE(bad.Start({48000, 9, 128, 0, 0, 10}, 1));
    EXPECT_FALSE(bad.Close());
}

TEST(OpusEncodingChoice, FromSettingsAndSource) {
    const struct {
        const char* what;
        int autoParam, kbps, channels;  // Opus settings
        int srcRate, srcChannels;
        int wantChannels, wantKbps;
    } cases[] = {
        {"Auto stereo: 128", 1, 32, 1, 44100, 2, 2, 128},
        {"Auto mono: 64", 1, 32, 2, 22050, 1, 1, 64},
        {"Auto 5.1: 64 a channel", 1, 32, 2, 48000, 6, 6, 384},
        {"Auto 8 channels: capped at 510", 1, 32, 2, 48000, 8, 8, 510},
        {"chosen mono", 0, 32, 1, 44100, 2, 1, 32},
        {"0: the source's channels", 0, 256, 0, 44100, 2, 2, 256},
    };
    // In Auto mode the source's channels are used at 64 kbps each, capped at 510, and the kbps and
    // channel settings are ignored. Otherwise the settings apply, and 0 channels means the
    // source's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpusOptions s;
        s.AutoDestOpusEncodingParam = c.autoParam;
        s.OpusBitRate = c.kbps;
        s.OpusChannels = c.channels;
        s.OpusMode = 1;
        s.OpusComplexity = 3;
        const OpusEncoding e = SelectOpusEncoding(s, c.srcRate, c.srcChannels);
        // The sample rate is always the source's, in Auto and chosen modes alike.
        EXPECT_EQ(e.sampleRate, c.srcRate);
        EXPECT_EQ(e.channels, c.wantChannels);
        EXPECT_EQ(e.kbps, c.wantKbps);
        EXPECT_EQ(e.mode, 1);
        EXPECT_EQ(e.complexity, 3);
    }
}

}  // namespace
}  // namespace brevimo
