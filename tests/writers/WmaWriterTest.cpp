// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The WMA writer on the real runtime: presentation times, rate and channel conversion at each
// kind of format, header attributes as two other readers see them, and the failures it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <type_traits>

#include "base/PcmBlock.h"
#include "platform/wmrt/WmaRuntime.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"
#include "writers/WmaCheck.h"
#include "writers/WmaWriter.h"

namespace brevimo {
namespace {

// One block over the test's planes: two channels when right is given.
template <class Writer, class T>
bool WriteBlock(Writer& w, const T* l, const std::type_identity_t<T>* r, int n) {
    return w.Write(WrapPlanes({44100, r ? 2 : 1, *FormatOfType<T>()}, n, l, r));
}

using test::TempDir;

const WmaFormatList& Formats() {
    static const WmaFormatList list = [] {
        WmaFormatList l;
        EXPECT_TRUE(wmrt::LoadWmaRuntime());
        EXPECT_TRUE(BuildWmaFormatList(l));
        return l;
    }();
    return list;
}

const WmaFormat& Format(int rate, int bitrate, int channels) {
    const WmaFormat* f = FindWmaFormat(Formats(), rate, bitrate, channels);
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(f->bitrate, bitrate);
    static const WmaFormat none;
    return f ? *f : none;
}

// Feeds `frames` frames of the test tones in 1152-frame chunks, as the routines do.
bool Feed(CWmaWriter& w, int rate, int channels, int width, int frames) {
    const std::vector<int16_t> tones = test::Tones(channels, frames, rate);
    std::vector<int16_t> l(1152), r(1152);
    std::vector<uint8_t> l8(1152), r8(1152);
    for (int done = 0; done < frames;) {
        const int n = std::min(1152, frames - done);
        for (int i = 0; i < n; ++i) {
            const size_t k = size_t(done + i) * size_t(channels);
            l[size_t(i)] = tones[k];
            r[size_t(i)] = tones[k + size_t(channels - 1)];
            l8[size_t(i)] = uint8_t((l[size_t(i)] >> 8) + 128);
            r8[size_t(i)] = uint8_t((r[size_t(i)] >> 8) + 128);
        }
        const bool ok = width == 8 ? WriteBlock(w, l8.data(), r8.data(), n)
                                   : WriteBlock(w, l.data(), r.data(), n);
        if (!ok) return false;
        done += n;
    }
    return true;
}

TEST(WmaWriter, ChunkTimesAreTruncatedPerChunk) {
    TempDir dir;
    const struct {
        int rate, width;
        int64_t perChunk;
    } cases[] = {
        {44100, 16, 261224},  // 261224.49...
        {48000, 8, 240000},
        {22050, 16, 522448},  // 522448.97...: truncated, not rounded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        CWmaWriter w;
        w.SetOutputPath(dir / "t.wma");
        w.SetInputFormat(c.rate, c.width, 2);
        w.SetFormat(Format(44100, 128000, 2));
        ASSERT_TRUE(w.Start());
        EXPECT_EQ(w.Time(), 0);
        ASSERT_TRUE(Feed(w, c.rate, 2, c.width, 1152 * 3));
        EXPECT_EQ(w.Time(), 3 * c.perChunk);
        EXPECT_TRUE(w.Close());
        EXPECT_TRUE(w.Close());
    }
}

// RMS in dB of full scale, from 0.5 s on at most 44100 Hz.
double LevelDb(const std::vector<float>& samples) {
    double sum = 0;
    for (size_t i = 44100; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return 10 * std::log10(sum / double(samples.size() - 44100));
}

TEST(WmaWriter, ConvertsToTheChosenFormat) {
    const struct {
        const char* what;
        int srcRate, srcChannels, width;
        int rate, bitrate, channels;
        int pick;  // see ToneReference
    } cases[] = {
        {"CD stereo at 128 kbit/s", 44100, 2, 16, 44100, 128000, 2, -1},
        {"48 kHz down to 44.1 kHz", 48000, 2, 16, 44100, 160000, 2, -1},
        {"8-bit mono 22.05 kHz up to 44.1 kHz stereo", 22050, 1, 8, 44100, 64000, 2, 0},
        {"stereo mixed into a mono format", 44100, 2, 16, 44100, 48000, 1, -1},
        {"32 kHz", 32000, 2, 16, 32000, 48000, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "out.wma";
        const int frames = c.srcRate * 3;
        CWmaWriter w;
        w.SetOutputPath(path);
        w.SetInputFormat(c.srcRate, c.width, c.srcChannels);
        w.SetFormat(Format(c.rate, c.bitrate, c.channels));
        ASSERT_TRUE(w.Start());
        ASSERT_TRUE(Feed(w, c.srcRate, c.srcChannels, c.width, frames));
        ASSERT_TRUE(w.Close());

        const test::WmaFile f = test::ReadWma(path);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.codec, "wmav2");
        EXPECT_EQ(f.rate, c.rate);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.bitrate, c.bitrate);
        // The encoded audio itself has that bit rate, not just the header.
        EXPECT_NEAR(f.payloadKbps, c.bitrate / 1000.0, c.bitrate / 1000.0 * 0.05);
        const size_t decodedFrames = f.samples.size() / size_t(c.channels);
        EXPECT_NEAR(double(decodedFrames) / c.rate, 3.0, 0.15);
        EXPECT_TRUE(f.tags.empty());
        EXPECT_TRUE(test::AsfAttributes(path).empty());
        const auto reference = test::ToneReference(c.channels, c.rate * 3, c.rate, c.pick);
        int lag = -1;
        EXPECT_GT(test::AlignedCorrelation(reference, f.samples, c.channels, 6000, &lag), 0.97);
        // The decoder's silent first frame is not the source's: nothing of it is lost.
        EXPECT_EQ(lag, 0);
        // The levels stay: a mono source is not 3 dB down in each channel, a stereo mix not
        // 3 dB up.
        EXPECT_NEAR(LevelDb(f.samples), LevelDb(reference), 0.1);
    }
}

TEST(WmaWriter, TagsBecomeHeaderAttributes) {
    TempDir dir;
    const std::string path = dir / "tagged.wma";
    CWmaWriter w;
    w.SetOutputPath(path);
    w.SetInputFormat(44100, 16, 2);
    w.SetFormat(Format(44100, 128000, 2));
    TagRecord tags;
    tags.title = "Tïtle 日本", tags.album = "Album", tags.artist = "Artist", tags.genre = "Genre";
    tags.year = "1999", tags.comment = "A comment", tags.composer = "Composer";
    tags.copyright = "(c) Me", tags.track = 12;
    w.SetTags(tags);
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(Feed(w, 44100, 2, 16, 44100));
    ASSERT_TRUE(w.Close());

    const test::WmaFile f = test::ReadWma(path);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.tags, (std::map<std::string, std::string>{
                          {"title", "Tïtle 日本"},
                          {"artist", "Artist"},
                          {"album_artist", "Artist"},
                          {"comment", "A comment"},
                          {"album", "Album"},
                          {"genre", "Genre"},
                          {"track", "12"},
                          {"WM/Year", "1999"},
                          {"composer", "Composer"},
                          {"copyright", "(c) Me"},
                      }));
    const auto a = test::AsfAttributes(path);
    const std::map<std::string, std::string> texts = {
        {"Title", "Tïtle 日本"},      {"Author", "Artist"},        {"WM/AlbumArtist", "Artist"},
        {"Description", "A comment"}, {"WM/AlbumTitle", "Album"},  {"WM/Genre", "Genre"},
        {"WM/Year", "1999"},          {"WM/Composer", "Composer"}, {"Copyright", "(c) Me"},
    };
    EXPECT_EQ(a.size(), texts.size() + 1);
    for (const auto& [name, text] : texts) {
        ASSERT_EQ(a.count(name), 1u) << name;
        EXPECT_FALSE(a.at(name).number) << name;
        EXPECT_EQ(a.at(name).text, text) << name;
    }
    ASSERT_EQ(a.count("WM/TrackNumber"), 1u);
    EXPECT_TRUE(a.at("WM/TrackNumber").number);
    EXPECT_EQ(a.at("WM/TrackNumber").value, 12u);
    EXPECT_GT(test::AlignedCorrelation(test::ToneReference(2, 44100, 44100), f.samples, 2), 0.97);

    // Empty texts and track 0 are written too, as empty texts and the number 0; a text too long
    // for an attribute is cut to the longest one can hold.
    CWmaWriter e;
    e.SetOutputPath(dir / "empty.wma");
    e.SetInputFormat(44100, 16, 1);
    e.SetFormat(Format(44100, 48000, 1));
    TagRecord longComment;
    longComment.comment = std::string(40000, 'c');
    e.SetTags(longComment);
    ASSERT_TRUE(e.Start());
    ASSERT_TRUE(Feed(e, 44100, 1, 16, 4410));
    ASSERT_TRUE(e.Close());
    const auto empty = test::AsfAttributes(dir / "empty.wma");
    ASSERT_EQ(empty.count("WM/TrackNumber"), 1u);
    EXPECT_EQ(empty.at("WM/TrackNumber").value, 0u);
    EXPECT_EQ(empty.at("WM/Genre").text, "");
    EXPECT_EQ(empty.at("Description").text, std::string(32766, 'c'));
    EXPECT_TRUE(test::ReadWma(dir / "empty.wma").ok);
}

TEST(WmaWriter, FailuresAreReported) {
    TempDir dir;
    CWmaWriter noFormat;
    noFormat.SetOutputPath(dir / "a.wma");
    noFormat.SetInputFormat(44100, 16, 2);
    EXPECT_FALSE(noFormat.Start());
    EXPECT_FALSE(std::filesystem::exists(dir / "a.wma"));
    int16_t s[4] = {};
    EXPECT_FALSE(WriteBlock(noFormat, s, s, 2));

    CWmaWriter noFolder;
    noFolder.SetOutputPath(dir / "missing/a.wma");
    noFolder.SetInputFormat(44100, 16, 2);
    noFolder.SetFormat(Format(44100, 128000, 2));
    EXPECT_FALSE(noFolder.Start());

    // 8-bit samples to a writer told 16 bits, and the other way round.
    CWmaWriter w;
    w.SetOutputPath(dir / "b.wma");
    w.SetInputFormat(44100, 16, 2);
    w.SetFormat(Format(44100, 128000, 2));
    ASSERT_TRUE(w.Start());
    uint8_t s8[4] = {};
    EXPECT_FALSE(WriteBlock(w, s8, s8, 2));
    EXPECT_TRUE(WriteBlock(w, s, s, 2));
    EXPECT_TRUE(w.Close());
}

// The runtime places each sample at its presentation time: a gap becomes silence, and a time
// before the previous sample's is refused.
TEST(WmaRuntime, SamplesGoWhereTheirTimesSay) {
    ASSERT_TRUE(wmrt::LoadWmaRuntime());
    TempDir dir;
    const std::string path = dir / "gap.wma";
    const int rate = 44100;
    const std::vector<int16_t> tones = test::Tones(1, rate / 2, rate);
    wmrt::CWmaFileWriter w;
    ASSERT_TRUE(w.BeginWriting(path, {"", rate, 1, 48000}, {rate, 16, 1}, {}));
    ASSERT_TRUE(w.WriteSample(0, tones.data(), rate / 2));
    ASSERT_TRUE(w.WriteSample(10'000'000, tones.data(), rate / 2));  // at 1 s
    EXPECT_FALSE(w.WriteSample(9'000'000, tones.data(), 10));
    ASSERT_TRUE(w.EndWriting());

    const test::WmaFile f = test::ReadWma(path);
    ASSERT_TRUE(f.ok);
    EXPECT_NEAR(double(f.samples.size()) / rate, 1.5, 0.1);
    auto rms = [&](double from, double to) {
        double sum = 0;
        const size_t a = size_t(from * rate), b = size_t(to * rate);
        for (size_t i = a; i < b; ++i) sum += double(f.samples[i]) * f.samples[i];
        return std::sqrt(sum / double(b - a));
    };
    EXPECT_GT(rms(0.15, 0.4), 0.1);
    EXPECT_LT(rms(0.65, 0.9), 0.01);
    EXPECT_GT(rms(1.15, 1.4), 0.1);

    // Single frames into a format at a third of the rate: none of them is lost.
    const std::vector<int16_t> fast = test::Tones(1, 48000, 48000);
    wmrt::CWmaFileWriter one;
    ASSERT_TRUE(one.BeginWriting(dir / "one.wma", {"", 16000, 1, 24000}, {48000, 16, 1}, {}));
    for (int i = 0; i < 48000; ++i)
        ASSERT_TRUE(one.WriteSample(int64_t(i) * 10'000'000 / 48000, &fast[size_t(i)], 1));
    ASSERT_TRUE(one.EndWriting());
    const test::WmaFile g = test::ReadWma(dir / "one.wma");
    ASSERT_TRUE(g.ok);
    EXPECT_NEAR(double(g.samples.size()) / 16000, 1.0, 0.15);
    EXPECT_GT(test::AlignedCorrelation(test::ToneReference(1, 16000, 16000, 0), g.samples, 1, 3000),
              0.97);
}

}  // namespace
}  // namespace brevimo
