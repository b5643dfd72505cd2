// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The AAC writers against independent readers: ADTS frames walked here, MP4 boxes parsed here,
// audio decoded by the ffmpeg tool, items read by TagLib and by FFmpeg's demuxer.
#include <gtest/gtest.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

#include <type_traits>

#include <filesystem>
#include <map>

#include "base/PcmBlock.h"
#include "sources/InputTypes.h"
#include "sources/Mp4Tags.h"
#include "support/FfmpegTags.h"
#include "support/TestSupport.h"
#include "tags/TagFill.h"
#include "writers/AacCheck.h"
#include "writers/AacWriter.h"
#include "writers/Mp4Writer.h"

namespace brevimo {
namespace {

// One block over the test's planes: two channels when right is given.
template <class Writer, class T>
bool WriteBlock(Writer& w, const T* l, const std::type_identity_t<T>* r, int n) {
    return w.Write(WrapPlanes({44100, r ? 2 : 1, *FormatOfType<T>()}, n, l, r));
}

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

constexpr int kChunk = 1152;

// Feeds interleaved samples to a writer in 1152-frame chunks, as the routines do.
template <typename Writer>
bool Feed(Writer& w, const std::vector<int16_t>& pcm, int channels, bool eightBit = false) {
    const size_t frames = pcm.size() / channels;
    std::vector<int16_t> l(kChunk), r(kChunk);
    std::vector<uint8_t> l8(kChunk), r8(kChunk);
    for (size_t at = 0; at < frames; at += kChunk) {
        const int n = static_cast<int>(std::min<size_t>(kChunk, frames - at));
        for (int i = 0; i < n; ++i) {
            l[i] = pcm[(at + i) * channels];
            r[i] = pcm[(at + i) * channels + channels - 1];
            l8[i] = static_cast<uint8_t>((l[i] >> 8) + 128);
            r8[i] = static_cast<uint8_t>((r[i] >> 8) + 128);
        }
        const bool ok = eightBit ? WriteBlock(w, l8.data(), r8.data(), n)
                                 : WriteBlock(w, l.data(), r.data(), n);
        if (!ok) return false;
    }
    return true;
}

TEST(AacEncoding, SettingsChangeTheRecord) {
    const struct {
        AacEncoding e;
        int channels;
        unsigned long bitRate, quality;
        unsigned mpeg;
    } cases[] = {
        // ABR: the total split over the channels
        {{0, 100, 128, 0}, 2, 64000, 100, faac::MPEG4},
        {{0, 100, 96, 0}, 1, 96000, 100, faac::MPEG4},
        {{0, 100, 127, 0}, 2, 63500, 100, faac::MPEG4},
        // VBR: only qualities of 10..500 are taken
        {{1, 9, 128, 0}, 2, 0, 100, faac::MPEG4},
        {{1, 501, 128, 0}, 2, 0, 100, faac::MPEG4},
        {{1, 10, 128, 0}, 2, 0, 10, faac::MPEG4},
        {{1, 500, 128, 1}, 2, 0, 500, faac::MPEG2},
        // MP4 output has no version choice: the record's stays
        {{1, 100, 128, -1}, 2, 0, 100, faac::MPEG4},
    };
    for (const auto& c : cases) {
        faac::faacEncConfiguration config;
        ApplyAacEncoding(c.e, c.channels, config);
        EXPECT_EQ(config.bitRate, c.bitRate) << c.e.abrBitRate << "/" << c.channels;
        EXPECT_EQ(config.quantqual, c.quality) << c.e.vbrQuality;
        EXPECT_EQ(config.mpegVersion, c.mpeg);
    }
    AacEncoding e;
    e.tns = 5;
    e.midside = 0;
    e.blockType = 2;
    faac::faacEncConfiguration config;
    ApplyAacEncoding(e, 2, config);
    EXPECT_EQ(config.useTns, 1u);
    EXPECT_EQ(config.allowMidside, 0u);
    EXPECT_EQ(config.shortctl, faac::SHORTCTL_NOLONG);
}

TEST(AacWriter, EncodesWheneverOneCallsWorthHasGathered) {
    TempDir dir;
    // (channels, samples per encode, samples kept after each of three 1152-frame chunks)
    const struct {
        int channels;
        unsigned long perCall;
        unsigned long kept[3];
    } cases[] = {{2, 2048, {256, 512, 768}}, {1, 1024, {128, 256, 384}}};
    for (const auto& c : cases) {
        CAacWriter w;
        ASSERT_TRUE(w.Open(dir / "f.aac", 44100, c.channels, 16));
        ASSERT_TRUE(w.Start());
        EXPECT_EQ(w.InputSamples(), c.perCall);
        const auto pcm = test::MusicLike(c.channels, kChunk, 44100);
        std::vector<int16_t> left(kChunk), right(kChunk);
        for (int i = 0; i < kChunk; ++i) {
            left[i] = pcm[size_t(i) * c.channels];
            right[i] = pcm[size_t(i) * c.channels + c.channels - 1];
        }
        for (unsigned long kept : c.kept) {
            ASSERT_TRUE(WriteBlock(w, left.data(), right.data(), kChunk));
            EXPECT_EQ(w.BufferedSamples(), kept) << c.channels << " channels";
        }
        EXPECT_TRUE(w.Close());
    }
}

TEST(AacWriter, AdtsStreamDecodesToTheInput) {
    TempDir dir;
    const struct {
        int rate, channels, mpegVersion;
        bool eightBit;
        int rateIndex;
    } cases[] = {
        {44100, 2, 0, false, 4},
        {44100, 2, 1, false, 4},
        {22050, 1, 0, false, 7},
        {48000, 2, 0, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.channels << " ch, MPEG-" << (c.mpegVersion ? 2 : 4)
                     << (c.eightBit ? ", 8 bit" : ""));
        const int frames = c.rate * 2 + 333;
        std::vector<int16_t> pcm = test::MusicLike(c.channels, frames, c.rate);
        // What an 8-bit source holds of the same sound.
        if (c.eightBit)
            for (auto& s : pcm) s = static_cast<int16_t>((s >> 8) * 256);
        const std::string path = dir / "out.aac";
        CAacWriter w;
        ASSERT_TRUE(w.Open(path, c.rate, c.channels, c.eightBit ? 8 : 16));
        w.Configuration()->mpegVersion = c.mpegVersion ? faac::MPEG2 : faac::MPEG4;
        ASSERT_TRUE(w.Start());
        ASSERT_TRUE(Feed(w, pcm, c.channels, c.eightBit));
        ASSERT_TRUE(w.Close());

        const auto adts = test::AdtsFrames(ReadFile(path));
        ASSERT_FALSE(adts.empty());
        for (const auto& f : adts) {
            ASSERT_EQ(f.id, c.mpegVersion);
            ASSERT_EQ(f.profile, 1);  // low complexity
            ASSERT_EQ(f.rateIndex, c.rateIndex);
            ASSERT_EQ(f.channels, c.channels);
        }
        const auto decoded = test::DecodeAac(path);
        const auto decodedFrames = static_cast<int>(decoded.size() / c.channels);
        EXPECT_GE(decodedFrames, frames);
        EXPECT_LE(decodedFrames, frames + 1024 + 1024);  // priming plus the last frame's rest
        int lag = 0;
        EXPECT_GT(test::AlignedCorrelation(pcm, decoded, c.channels, &lag), 0.98);
        EXPECT_LE(lag, 2048);
    }
}

// Bit rate of an ADTS file of `frames` sample frames, kbit/s.
double AdtsKbps(const std::string& path, int frames, int rate) {
    return static_cast<double>(ReadFile(path).size()) * 8.0 / (double(frames) / rate) / 1000.0;
}

TEST(AacWriter, QualityAndAverageBitRateSteerTheSize) {
    TempDir dir;
    const int rate = 44100, frames = rate * 8;
    const auto stereo = test::MusicLike(2, frames, rate);
    auto encode = [&](int channels, const std::vector<int16_t>& pcm, unsigned long quality,
                      unsigned long bitRate) {
        CAacWriter w;
        EXPECT_TRUE(w.Open(dir / "q.aac", rate, channels, 16));
        w.Configuration()->quantqual = quality;
        w.Configuration()->bitRate = bitRate;
        EXPECT_TRUE(w.Start());
        EXPECT_TRUE(Feed(w, pcm, channels));
        EXPECT_TRUE(w.Close());
        return AdtsKbps(dir / "q.aac", frames, rate);
    };
    const double low = encode(2, stereo, 50, 0);
    const double standard = encode(2, stereo, 100, 0);
    const double high = encode(2, stereo, 200, 0);
    EXPECT_LT(low, standard);
    EXPECT_LT(standard, high);
    // The default quality is meant to sit near 128 kbit/s for 44.1 kHz stereo music.
    EXPECT_GT(standard, 100.0);
    EXPECT_LT(standard, 160.0);
    EXPECT_NEAR(encode(2, stereo, 100, 64000), 128.0, 128.0 * 0.12);
    std::vector<int16_t> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = stereo[2 * i];
    EXPECT_NEAR(encode(1, mono, 100, 64000), 64.0, 64.0 * 0.12);
}

TEST(Mp4Writer, EncoderDelayIsEditedOutSoTheSourceComesBackExactly) {
    TempDir dir;
    // Input lengths: one sample, shorter than a frame, exactly one frame, a multiple, and a
    // ragged end; a rate below and one above the movie's old 90 kHz time scale.
    const struct {
        int rate, channels, frames;
    } cases[] = {{44100, 2, 1},     {44100, 2, 700}, {44100, 1, 1024},
                 {44100, 2, 10240}, {8000, 1, 8037}, {96000, 2, 96000 + 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.frames);
        const auto pcm = test::MusicLike(c.channels, c.frames, c.rate);
        const std::string path = dir / "t.m4a";
        CMp4Writer w;
        ASSERT_TRUE(w.Open(path, c.rate, c.channels, 16));
        ASSERT_TRUE(w.Start());
        ASSERT_TRUE(Feed(w, pcm, c.channels));
        ASSERT_TRUE(w.Close());

        // The samples last one frame each, the last one what is left of the input; the first
        // frame is the encoder's priming, so they add up to the input plus one frame.
        const std::string stbl = "moov/trak/mdia/minf/stbl/";
        const auto stts = test::Mp4TableEntries(test::Mp4Box(path, stbl + "stts"));
        ASSERT_FALSE(stts.empty());
        uint64_t samples = 0;
        for (size_t i = 0; i + 1 < stts.size(); ++i) {
            EXPECT_EQ(stts[i].second, 1024u) << "only the last is short";
            samples += stts[i].first;
        }
        samples += stts.back().first;
        EXPECT_EQ(samples, (uint64_t(c.frames) + 1024 + 1023) / 1024);
        // Audio is presented in decoding order: no composition offsets. The priming is an edit
        // that starts one frame into the media and lasts as long as the input.
        EXPECT_EQ(test::Mp4Box(path, stbl + "ctts"), "");
        const test::Mp4Presentation p = test::PresentMp4(path);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.rate, c.rate);
        EXPECT_EQ(p.channels, c.channels);
        EXPECT_EQ(p.mediaSamples, uint64_t(c.frames) + 1024);
        EXPECT_EQ(p.mediaTime, 1024u);
        EXPECT_EQ(p.segmentSamples, uint64_t(c.frames));
        // That presentation is the input, at lag 0.
        ASSERT_EQ(p.samples.size(), pcm.size());
        // FFmpeg honours the start of the edit; it plays the last frame to its end.
        const auto decoded = test::DecodeAac(path);
        EXPECT_GE(decoded.size(), pcm.size());
        EXPECT_LT(decoded.size(), pcm.size() + size_t(1024 * c.channels));
        if (c.frames > 8000) {
            for (const auto* got : {&p.samples, &decoded}) {
                int lag = -1;
                EXPECT_GT(test::AlignedCorrelation(pcm, *got, c.channels, &lag), 0.98);
                EXPECT_EQ(lag, 0);
            }
        }
    }
}

TEST(Mp4Writer, ItemsReadBackByTwoReaders) {
    TempDir dir;
    const std::string path = dir / "tags.m4a";
    CMp4Writer w;
    ASSERT_TRUE(w.Open(path, 44100, 2, 16));
    ASSERT_TRUE(w.Start());
    TagRecord written;
    written.title = "Café", written.artist = "Artist", written.album = "Album";
    written.genre = "Jazz", written.year = "2004", written.comment = "Note";
    written.composer = "Writer", written.copyright = "Copyright Holder", written.track = 7;
    w.SetTags(written);
    ASSERT_TRUE(Feed(w, test::MusicLike(2, 44100, 44100), 2));
    ASSERT_TRUE(w.Close());

    EXPECT_NE(ReadFile(path).find("Caf\xC3\xA9"), std::string::npos) << "é is stored as C3 A9";
    {
        TagLib::MP4::File f(path.c_str());
        ASSERT_TRUE(f.isValid());
        ASSERT_TRUE(f.audioProperties());
        EXPECT_EQ(f.audioProperties()->channels(), 2);
        EXPECT_EQ(f.audioProperties()->sampleRate(), 44100);
        const TagLib::MP4::Tag* t = f.tag();
        const std::map<std::string, std::string> items = {
            {"\251nam", "Café"}, {"\251ART", "Artist"}, {"\251alb", "Album"}, {"\251gen", "Jazz"},
            {"\251day", "2004"}, {"\251cmt", "Note"},   {"\251wrt", "Writer"}};
        for (const auto& [key, value] : items)
            EXPECT_EQ(t->item(key).toStringList().toString().to8Bit(true), value) << key;
        EXPECT_EQ(t->item("trkn").toIntPair().first, 7);
        EXPECT_EQ(t->item("trkn").toIntPair().second, 0);
        EXPECT_FALSE(t->contains("cprt"));
        EXPECT_FALSE(t->contains("\251cpy"));
    }
    const auto tags = test::FfmpegTags(path);
    EXPECT_EQ(tags.at("title"), "Café");
    EXPECT_EQ(tags.at("artist"), "Artist");
    EXPECT_EQ(tags.at("composer"), "Writer");
    EXPECT_EQ(tags.at("track"), "7");
    EXPECT_EQ(tags.count("copyright"), 0u);
    EXPECT_EQ(ReadFile(path).find("Copyright Holder"), std::string::npos);

    TagRecord r;
    r.copyright = "x";
    ASSERT_TRUE(ReadMp4Tags(path, r));
    EXPECT_EQ(r.title + "|" + r.artist + "|" + r.album + "|" + r.year + "|" + r.genre + "|" +
                  r.comment + "|" + r.trackText + "|" + r.composer + "|" + r.copyright,
              "Café|Artist|Album|2004|Jazz|Note|7|Writer|");
}

TEST(Mp4Writer, TagStepOfEveryFormatReadsTheItemsOfAnM4aInput) {
    TempDir dir;
    const std::string path = dir / "in.m4a";
    CMp4Writer w;
    ASSERT_TRUE(w.Open(path, 44100, 2, 16));
    ASSERT_TRUE(w.Start());
    TagRecord tags;
    tags.title = "Title", tags.composer = "Writer", tags.track = 7;
    w.SetTags(tags);
    ASSERT_TRUE(Feed(w, test::MusicLike(2, 4096, 44100), 2));
    ASSERT_TRUE(w.Close());
    // No audio source to fall back on: the items can only come from the MP4 reader.
    TagInput input;
    input.sourcePath = path;
    input.typeCode = kInputMp4;
    TagRecord r;
    ASSERT_TRUE(FillTagRecord(kTagsFromSource, TagOptions{}, input, r));
    EXPECT_EQ(r.title, "Title");
    EXPECT_EQ(r.composer, "Writer");
    EXPECT_EQ(r.trackText, "7");
    EXPECT_EQ(r.track, 7);
    input.typeCode = kInputWav;  // other inputs are not asked
    EXPECT_FALSE(FillTagRecord(kTagsFromSource, TagOptions{}, input, r));
}

TEST(Mp4Writer, EmptyInvalidAndZeroTagsAreLeftOut) {
    TempDir dir;
    const std::string path = dir / "few.m4a";
    CMp4Writer w;
    ASSERT_TRUE(w.Open(path, 44100, 1, 16));
    ASSERT_TRUE(w.Start());
    TagRecord tags;
    tags.artist = "Bad \xFF text";
    w.SetTags(tags);
    ASSERT_TRUE(Feed(w, test::MusicLike(1, 4096, 44100), 1));
    ASSERT_TRUE(w.Close());
    TagLib::MP4::File f(path.c_str());
    ASSERT_TRUE(f.isValid());
    for (const char* key : {"\251nam", "\251ART", "trkn", "cprt"})
        EXPECT_FALSE(f.tag()->contains(key)) << key;
    // A file whose only item is the track number reports no tags.
    TagRecord r;
    EXPECT_FALSE(ReadMp4Tags(path, r));
    EXPECT_FALSE(ReadMp4Tags(dir / "missing.m4a", r));
}

TEST(AacWriters, RefusedFormatFailsOpenAndLeavesNoFile) {
    TempDir dir;
    const struct {
        int rate, channels, bits;
    } cases[] = {{6000, 2, 16}, {12345, 1, 16}, {192000, 2, 16}, {44100, 3, 16}, {44100, 2, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/" << c.channels << "/" << c.bits);
        CAacWriter aac;
        EXPECT_FALSE(aac.Open(dir / "x.aac", c.rate, c.channels, c.bits));
        EXPECT_FALSE(fs::exists(dir / "x.aac"));
        EXPECT_TRUE(aac.Close());
        CMp4Writer mp4;
        EXPECT_FALSE(mp4.Open(dir / "x.m4a", c.rate, c.channels, c.bits));
        EXPECT_FALSE(fs::exists(dir / "x.m4a"));
        EXPECT_TRUE(mp4.Close());
    }
    // A folder that does not exist: nothing to create.
    CMp4Writer mp4;
    EXPECT_FALSE(mp4.Open(dir / "no/such.m4a", 44100, 2, 16));
    CAacWriter aac;
    EXPECT_FALSE(aac.Open(dir / "no/such.aac", 44100, 2, 16));
}

TEST(AacWriters, RefusedConfigurationFailsStart) {
    TempDir dir;
    CAacWriter aac;
    ASSERT_TRUE(aac.Open(dir / "x.aac", 44100, 2, 16));
    aac.Configuration()->shortctl = 7;
    EXPECT_FALSE(aac.Start());
    int16_t s[4] = {};
    EXPECT_FALSE(WriteBlock(aac, s, s, 2)) << "nothing is written before a successful Start";
    EXPECT_TRUE(aac.Close());
    CMp4Writer mp4;
    ASSERT_TRUE(mp4.Open(dir / "x.m4a", 44100, 2, 16));
    mp4.Configuration()->aacObjectType = faac::SSR;
    EXPECT_FALSE(mp4.Start());
    mp4.Close();
}

}  // namespace
}  // namespace brevimo
