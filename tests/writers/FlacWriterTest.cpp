// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The FLAC writer on its own, fed synthetic blocks of every sample format: decoded by libFLAC
// (with its MD5 check) and libsndfile to exactly the samples given, `flac -t` content with the
// header, comments read by TagLib and FFmpeg in Ogg output's order, a seek table and padding;
// and a file that cannot be written ends in a failed Close.
#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>
#include <taglib/flacfile.h>
#include <taglib/xiphcomment.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "support/FfmpegTags.h"
#include "support/TestSupport.h"
#include "writers/FlacWriter.h"

namespace brevimo {
namespace {

using test::TempDir;

// A stream as libFLAC decodes it, with MD5 checking on.
struct FlacDecoded {
    bool ok = false;
    int rate = 0, channels = 0, bits = 0;
    std::vector<std::vector<int32_t>> planes;
};

FLAC__StreamDecoderWriteStatus TakeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* client) {
    auto* d = static_cast<FlacDecoded*>(client);
    d->planes.resize(frame->header.channels);
    for (unsigned c = 0; c < frame->header.channels; ++c)
        d->planes[c].insert(d->planes[c].end(), buffer[c], buffer[c] + frame->header.blocksize);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}
void TakeInfo(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client) {
    auto* d = static_cast<FlacDecoded*>(client);
    if (m->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    d->rate = static_cast<int>(m->data.stream_info.sample_rate);
    d->channels = static_cast<int>(m->data.stream_info.channels);
    d->bits = static_cast<int>(m->data.stream_info.bits_per_sample);
}
void NoteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    static_cast<FlacDecoded*>(client)->ok = false;
}

FlacDecoded DecodeFlac(const std::string& path) {
    FlacDecoded d;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    if (FLAC__stream_decoder_init_file(decoder, path.c_str(), TakeFrame, TakeInfo, NoteError, &d) ==
        FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        d.ok = true;
        d.ok = FLAC__stream_decoder_process_until_end_of_stream(decoder) && d.ok;
        // False when the decoded samples do not match the header's MD5.
        d.ok = FLAC__stream_decoder_finish(decoder) && d.ok;
    }
    FLAC__stream_decoder_delete(decoder);
    return d;
}

// A block of `frames` frames whose planes the test owns, of any sample format.
struct Planes {
    PcmFormat format;
    std::vector<std::vector<int32_t>> ints;  // U8, S16 values stored widened, copied on Block()
    std::vector<std::vector<uint8_t>> u8;
    std::vector<std::vector<int16_t>> s16;
    std::vector<std::vector<float>> f32;

    PcmBlock Block(int from, int frames) {
        PcmBlock b;
        b.format = format;
        b.frames = frames;
        for (int c = 0; c < format.channels; ++c) {
            const auto at = static_cast<size_t>(from);
            switch (format.sampleFormat) {
                case SampleFormat::kU8:
                    b.planes[c] = u8[c].data() + at;
                    break;
                case SampleFormat::kS16:
                    b.planes[c] = s16[c].data() + at;
                    break;
                case SampleFormat::kF32:
                    b.planes[c] = f32[c].data() + at;
                    break;
                default:
                    b.planes[c] = ints[c].data() + at;
            }
        }
        return b;
    }
};

// Tones of a different frequency in each channel, near full scale, in `format`; `expected` is
// what a file of `bits` must decode to.
Planes MakeTones(SampleFormat format, int rate, int channels, int frames, int bits,
                 std::vector<std::vector<int32_t>>& expected) {
    Planes p;
    p.format = {rate, channels, format};
    expected.assign(channels, std::vector<int32_t>(frames));
    for (int c = 0; c < channels; ++c) {
        p.ints.emplace_back(frames);
        p.u8.emplace_back(frames);
        p.s16.emplace_back(frames);
        p.f32.emplace_back(frames);
        for (int i = 0; i < frames; ++i) {
            const double v = 0.97 * std::sin(2 * M_PI * (220.0 * (c + 1)) * i / rate);
            const auto k = static_cast<size_t>(i);
            int32_t& e = expected[c][k];
            switch (format) {
                case SampleFormat::kU8:
                    p.u8[c][k] = static_cast<uint8_t>(128 + std::lround(v * 127));
                    e = (p.u8[c][k] - 128) * (1 << (bits - 8));
                    break;
                case SampleFormat::kS16:
                    p.s16[c][k] = static_cast<int16_t>(std::lround(v * 32767));
                    e = p.s16[c][k] * (1 << (bits - 16));
                    break;
                case SampleFormat::kS24:
                    p.ints[c][k] = static_cast<int32_t>(std::lround(v * 8388607));
                    e = p.ints[c][k];
                    break;
                case SampleFormat::kS32:
                    // Odd low bytes, so that the rounding to 24 bits is seen.
                    p.ints[c][k] = static_cast<int32_t>(std::lround(v * 2147483000.0)) | 0x55;
                    e = static_cast<int32_t>((int64_t{p.ints[c][k]} + 128) >> 8);
                    break;
                case SampleFormat::kF32:
                    p.f32[c][k] = static_cast<float>(v);
                    // The nearest step; a float exactly between two goes to the even one.
                    e = static_cast<int32_t>(std::nearbyint(p.f32[c][k] * 8388608.0));
                    break;
            }
        }
    }
    return p;
}

TEST(FlacWriter, EverySampleFormatDecodesToItsSamples) {
    const struct {
        const char* what;
        SampleFormat format;
        int rate, channels, bits;
    } cases[] = {
        {"8-bit mono", SampleFormat::kU8, 8000, 1, 8},
        {"16-bit stereo", SampleFormat::kS16, 44100, 2, 16},
        {"16-bit widened to 24", SampleFormat::kS16, 44100, 2, 24},
        {"24-bit 5.1 at 96 kHz", SampleFormat::kS24, 96000, 6, 24},
        {"32-bit rounded to 24", SampleFormat::kS32, 48000, 2, 24},
        {"float rounded to 24", SampleFormat::kF32, 48000, 2, 24},
        {"8 channels", SampleFormat::kS16, 48000, 8, 16},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int frames = 3 * 4096 + 77;
        std::vector<std::vector<int32_t>> expected;
        Planes p = MakeTones(c.format, c.rate, c.channels, frames, c.bits, expected);
        const std::string path = dir / "out.flac";
        CFlacWriter w;
        ASSERT_TRUE(w.Open(path));
        ASSERT_TRUE(w.SetEncoding(c.rate, c.channels, c.bits, 5, 0));
        ASSERT_TRUE(w.Start());
        // Blocks of uneven sizes, as a converter hands them on.
        const int sizes[] = {1, 4, 13, 40, 121, 364, 1093, 4096, 777};
        for (int at = 0, k = 0; at < frames; ++k) {
            const int n = std::min(sizes[k % 9], frames - at);
            ASSERT_TRUE(w.Write(p.Block(at, n)));
            at += n;
        }
        ASSERT_TRUE(w.Close());

        const FlacDecoded d = DecodeFlac(path);
        EXPECT_TRUE(d.ok) << "libFLAC or its MD5 check";
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.bits, c.bits);
        ASSERT_EQ(d.planes.size(), size_t(c.channels));
        for (int ch = 0; ch < c.channels; ++ch) EXPECT_EQ(d.planes[ch], expected[ch]) << ch;

        // A second reader: libsndfile, at the same width.
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        std::vector<int> all(static_cast<size_t>(frames) * c.channels);
        EXPECT_EQ(sf_readf_int(f, all.data(), frames), frames);
        sf_close(f);
        EXPECT_EQ(info.samplerate, c.rate);
        const int shift = 32 - c.bits;
        for (int i = 0; i < frames; i += 97)
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ(all[size_t(i) * c.channels + ch] >> shift, expected[ch][size_t(i)]);

        if (std::system("command -v flac >/dev/null") == 0) {
            EXPECT_EQ(std::system(("flac -t -s '" + path + "'").c_str()), 0);
        }
    }
}

// Float samples past full scale are clipped, not wrapped; a float exactly between two 24-bit
// steps rounds within half a step.
TEST(FlacWriter, FloatIsClippedAndRoundedToTheStep) {
    TempDir dir;
    std::vector<float> left = {2.0f, -2.0f, 1.0f, -1.0f, 0.5f / 8388608, 1.49f / 8388608};
    std::vector<float> right(left.size(), 0.0f);
    CFlacWriter w;
    ASSERT_TRUE(w.Open(dir / "f.flac"));
    ASSERT_TRUE(w.SetEncoding(48000, 2, 24, 0, 0));
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(w.Write(
        WrapPlanes({48000, 2, SampleFormat::kF32}, int(left.size()), left.data(), right.data())));
    ASSERT_TRUE(w.Close());
    const FlacDecoded d = DecodeFlac(dir / "f.flac");
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.planes.size(), 2u);
    const std::vector<int32_t> want = {8388607, -8388608, 8388607, -8388608, 0, 1};
    EXPECT_EQ(d.planes[0], want);
}

TEST(FlacWriter, CommentsInOggOrderSeekTableAndPadding) {
    TempDir dir;
    const std::string path = dir / "t.flac";
    TagRecord r;
    r.title = "Tïtle";
    r.artist = "Artist";
    r.year = "1999";
    r.comment = "Note";
    r.trackText = "07";
    std::vector<std::vector<int32_t>> expected;
    const int rate = 8000, frames = rate * 35;
    Planes p = MakeTones(SampleFormat::kS16, rate, 1, frames, 16, expected);
    CFlacWriter w;
    ASSERT_TRUE(w.Open(path));
    ASSERT_TRUE(w.SetEncoding(rate, 1, 16, 8, frames));
    w.SetTags(r);
    ASSERT_TRUE(w.Start());
    for (int at = 0; at < frames; at += 1152)
        ASSERT_TRUE(w.Write(p.Block(at, std::min(1152, frames - at))));
    ASSERT_TRUE(w.Close());

    // The comments in the order Ogg output writes them, the empty ones left out.
    FLAC__StreamMetadata* tags = nullptr;
    ASSERT_TRUE(FLAC__metadata_get_tags(path.c_str(), &tags));
    std::vector<std::string> comments;
    for (unsigned i = 0; i < tags->data.vorbis_comment.num_comments; ++i)
        comments.emplace_back(
            reinterpret_cast<const char*>(tags->data.vorbis_comment.comments[i].entry));
    FLAC__metadata_object_delete(tags);
    EXPECT_EQ(comments, (std::vector<std::string>{"TITLE=Tïtle", "ARTIST=Artist", "DATE=1999",
                                                  "COMMENT=Note", "TRACKNUMBER=07"}));

    TagLib::FLAC::File file(path.c_str());
    ASSERT_TRUE(file.isValid());
    ASSERT_NE(file.xiphComment(), nullptr);
    EXPECT_EQ(file.xiphComment()->title().to8Bit(true), "Tïtle");
    EXPECT_EQ(file.xiphComment()->track(), 7u);
    const test::TagMap ff = test::FfmpegTags(path);
    EXPECT_EQ(ff.count("TITLE")   ? ff.at("TITLE")
              : ff.count("title") ? ff.at("title")
                                  : "",
              "Tïtle");

    // A seek point each 10 s, every one filled; padding left for later tag edits.
    FLAC__Metadata_SimpleIterator* it = FLAC__metadata_simple_iterator_new();
    ASSERT_TRUE(FLAC__metadata_simple_iterator_init(it, path.c_str(), true, false));
    unsigned padding = 0;
    std::vector<uint64_t> points;
    do {
        FLAC__StreamMetadata* m = FLAC__metadata_simple_iterator_get_block(it);
        if (m->type == FLAC__METADATA_TYPE_PADDING) padding = m->length;
        if (m->type == FLAC__METADATA_TYPE_SEEKTABLE)
            for (unsigned i = 0; i < m->data.seek_table.num_points; ++i) {
                EXPECT_GT(m->data.seek_table.points[i].frame_samples, 0u);
                points.push_back(m->data.seek_table.points[i].sample_number);
            }
        FLAC__metadata_object_delete(m);
    } while (FLAC__metadata_simple_iterator_next(it));
    FLAC__metadata_simple_iterator_delete(it);
    EXPECT_EQ(padding, kFlacPaddingBytes);
    // Each point moves to the start of the frame that holds its sample (4096 frames at level 8).
    const uint64_t wanted[] = {0, 80000, 160000, 240000};
    ASSERT_EQ(points.size(), std::size(wanted));
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_LE(points[i], wanted[i]);
        EXPECT_LT(wanted[i] - points[i], 4096u);
    }
}

TEST(FlacWriter, AFileThatCannotBeWrittenFailsItsClose) {
    std::vector<std::vector<int32_t>> expected;
    Planes p = MakeTones(SampleFormat::kS16, 44100, 2, 44100, 16, expected);
    CFlacWriter w;
    ASSERT_TRUE(w.Open("/dev/full"));
    ASSERT_TRUE(w.SetEncoding(44100, 2, 16, 5, 0));
    // The header may still sit in the file's buffer; the data or the close cannot.
    bool wrote = w.Start();
    for (int at = 0; wrote && at < 44100; at += 1152)
        wrote = w.Write(p.Block(at, std::min(1152, 44100 - at)));
    EXPECT_FALSE(w.Close() && wrote);
    // Nothing the encoder refuses is opened either.
    CFlacWriter bad;
    TempDir dir;
    ASSERT_TRUE(bad.Open(dir / "x.flac"));
    EXPECT_FALSE(bad.SetEncoding(44100, 9, 16, 5, 0));
    EXPECT_FALSE(bad.SetEncoding(44100, 2, 32, 5, 0));
    EXPECT_FALSE(bad.Close());
}

TEST(FlacEncodingChoice, FromSettingsAndSource) {
    const struct {
        const char* what;
        int autoParam, rate, channels, bits;  // FLAC settings
        int srcRate, srcChannels, srcBits;
        FlacEncoding want;
    } cases[] = {
        {"Auto keeps 16 bits", 1, 22050, 1, 8, 44100, 2, 16, {44100, 2, 16, 16, true}},
        {"Auto keeps 24 bits and 6 channels", 1, 0, 0, 0, 96000, 6, 24, {96000, 6, 24, 24, true}},
        {"Auto: float becomes 24-bit", 1, 0, 0, 0, 48000, 2, 32, {48000, 2, 24, 24, true}},
        {"Auto: 8 bits stay 8", 1, 0, 0, 0, 8000, 1, 8, {8000, 1, 8, 8, true}},
        {"chosen rate and mono", 0, 22050, 1, 0, 44100, 2, 16, {22050, 1, 16, 16, false}},
        {"0 means the source's", 0, 0, 0, 0, 48000, 2, 24, {48000, 2, 24, 24, false}},
        {"16 chosen from 24: converter narrows",
         0,
         0,
         0,
         16,
         48000,
         2,
         24,
         {48000, 2, 16, 16, false}},
        {"24 chosen from 16: writer widens", 0, 0, 0, 24, 48000, 2, 16, {48000, 2, 24, 16, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FlacOptions s;
        s.AutoDestFLACEncodingParam = c.autoParam;
        s.FLACSampleRate = c.rate;
        s.FLACChannels = c.channels;
        s.FLACBitsPerSample = c.bits;
        const FlacEncoding e = SelectFlacEncoding(s, c.srcRate, c.srcChannels, c.srcBits);
        EXPECT_EQ(e.sampleRate, c.want.sampleRate);
        EXPECT_EQ(e.channels, c.want.channels);
        EXPECT_EQ(e.bitsPerSample, c.want.bitsPerSample);
        EXPECT_EQ(e.convertBits, c.want.convertBits);
        EXPECT_EQ(e.asSource, c.want.asSource);
    }
}

}  // namespace
}  // namespace brevimo
