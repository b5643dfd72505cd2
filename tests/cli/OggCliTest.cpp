// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Vorbis output through the real brevimo-cli binary on real input files: the stream read
// back page by page by our own parser, as audio by FFmpeg's Vorbis decoder, and its comments by
// TagLib and FFmpeg; serial numbers by batch position, also in parallel runs. Short files keep
// their exact length through verification, and as input against oggdec.
#include <gtest/gtest.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/DecodeFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"
#include "writers/OggDecode.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using Result = test::CliResult;

// Tones through libsndfile as a 16-bit WAV file; returns what was written, interleaved.
std::vector<int16_t> WriteWav(const std::string& path, int rate, int channels, int frames) {
    std::vector<int16_t> data = test::Tones(channels, frames, rate);
    test::WriteWav(path, rate, channels, data);
    return data;
}

// Channel c of interleaved stereo, or the mix (L+R)/2 for c = -1.
std::vector<int16_t> MonoOf(const std::vector<int16_t>& stereo, int c) {
    std::vector<int16_t> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] =
            c < 0 ? int16_t((stereo[2 * i] + stereo[2 * i + 1]) / 2) : stereo[2 * i + size_t(c)];
    return out;
}

double Rms(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t v : samples) sum += double(v) * v;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// What a finished file holds, read by the three readers.
struct OggOutput {
    test::OggLayout layout;
    test::VorbisIdentification id;
    std::vector<std::string> comments;  // in file order
    test::FfmpegAudio audio;
    std::map<std::string, std::string> taglib;  // first value of each field
};

OggOutput ReadOutput(const std::string& path) {
    OggOutput o;
    o.layout = test::ReadOggLayout(path);
    if (o.layout.packets.size() >= 2) {
        o.id = test::ParseIdentification(o.layout.packets[0]);
        o.comments = test::ParseComments(o.layout.packets[1]);
    }
    o.audio = test::DecodeOggWithFfmpeg(path);
    TagLib::Ogg::Vorbis::File f(path.c_str());
    if (f.isValid())
        for (const auto& [key, values] : f.tag()->fieldListMap())
            o.taglib[key.to8Bit(true)] = values.front().to8Bit(true);
    return o;
}

class OggCliTest : public ::testing::Test {
protected:
    TempDir dir;
    test::CliRunner cli{dir.path()};

    Result Run(std::vector<std::string> args, const std::vector<std::string>& settings = {}) {
        for (const auto& s : settings) args.insert(args.begin(), {"-s", s});
        return cli.Run(args);
    }
};

TEST_F(OggCliTest, DefaultsAndSerialNumbersByBatchPosition) {
    fs::create_directories(dir / "in");
    const auto a = WriteWav(dir / "in/a.wav", 44100, 2, 44100 * 3);
    const auto b = WriteWav(dir / "in/b.wav", 22050, 1, 22050 * 2 + 11);
    WriteWav(dir / "in/c.wav", 32000, 2, 32000);
    const std::vector<std::string> inputs = {dir / "in/a.wav", dir / "in/b.wav", dir / "in/c.wav"};

    std::vector<std::string> args = {"-q", "-f", "ogg", "-o", dir / "seq"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    args[4] = dir / "par";
    args.insert(args.begin(), {"-j", "2"});
    r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;

    // The n-th file of the run carries the n-th value of the generator no program seeded.
    std::srand(1);
    const struct {
        const char* name;
        const std::vector<int16_t>* input;
        int rate, channels, kbps;
    } outputs[] = {{"a.ogg", &a, 44100, 2, 128},
                   {"b.ogg", &b, 22050, 1, 32},
                   {"c.ogg", nullptr, 32000, 2, 64}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        const uint32_t serial = uint32_t(std::rand());
        const std::string bytes = test::ReadFile(dir / ("seq/" + std::string(o.name)));
        EXPECT_EQ(test::ReadFile(dir / ("par/" + std::string(o.name))), bytes)
            << "-j 2 writes the same bytes";
        const OggOutput out = ReadOutput(dir / ("par/" + std::string(o.name)));
        ASSERT_TRUE(out.layout.ok);
        for (const auto& page : out.layout.pages) EXPECT_EQ(page.serial, serial);
        EXPECT_TRUE(out.layout.pages.back().flags & 4);
        // Auto: the source's rate and channels, 16, 32 or 64 kbit/s per channel by rate.
        EXPECT_EQ(out.id.rate, o.rate);
        EXPECT_EQ(out.id.channels, o.channels);
        EXPECT_EQ(out.id.nominal, o.kbps * 1000);
        ASSERT_TRUE(out.audio.ok);
        EXPECT_EQ(out.audio.rate, o.rate);
        if (o.input) {
            EXPECT_EQ(out.layout.pages.back().granule, int64_t(o.input->size()) / o.channels);
            EXPECT_GT(test::AlignedCorrelation(*o.input, out.audio.samples, o.channels), 0.99);
        }
        // The default tag source is the input, and a WAV file has none: no comments at all.
        EXPECT_TRUE(out.comments.empty());
        EXPECT_TRUE(out.taglib.empty());
    }
}

TEST_F(OggCliTest, MonoTypeResamplingAmplificationAndCustomTags) {
    const int frames = 44100 * 2 + 300;
    const auto stereo = WriteWav(dir / "Live.at.Home.wav", 44100, 2, frames);
    // The same tones as the input, sampled at the output's rate.
    const auto at22050 = test::Tones(2, frames / 2 + 1, 22050);
    const struct {
        int monoType, amplify;  // AmplifyOGGCoeff, in per cent
    } cases[] = {{0, 100}, {1, 50}, {2, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE("MonoType " + std::to_string(c.monoType));
        const std::string out = dir / ("out" + std::to_string(c.monoType));
        Result r =
            Run({"-q", "-f", "ogg", "-o", out, dir / "Live.at.Home.wav"},
                {"AutoDestOGGEncodingParam=0", "OGGSampleRate=22050", "OGGChannels=1",
                 "OGGBitRate=70", "MonoType=" + std::to_string(c.monoType), "AmplifyOGG=1",
                 "AmplifyOGGCoeff=" + std::to_string(c.amplify), "OGGID3TagType=0",
                 "OGGTag/Artist=Bänd 東京", "OGGTag/Copyright=(c) Us", "OGGTag/TrackNumType=1"});
        ASSERT_EQ(r.code, 0) << r.err;
        const OggOutput o = ReadOutput(out + "/Live.at.Home.ogg");
        ASSERT_TRUE(o.layout.ok);
        EXPECT_EQ(o.id.rate, 22050);
        EXPECT_EQ(o.id.channels, 1);
        EXPECT_EQ(o.id.nominal, 64000) << "70 snaps to 64";
        ASSERT_TRUE(o.audio.ok);
        // Resampling keeps the length to within one codec block.
        const double expected = frames * 22050.0 / 44100.0;
        EXPECT_LE(std::abs(double(o.layout.pages.back().granule) - expected), o.id.longBlock);
        const auto reference = MonoOf(at22050, c.monoType == 0 ? -1 : c.monoType - 1);
        EXPECT_GT(test::AlignedCorrelation(reference, o.audio.samples, 1), 0.99);
        EXPECT_NEAR(Rms(o.audio.samples) / Rms(reference), c.amplify / 100.0, 0.05);

        const std::vector<std::string> comments = {"TITLE=Live.at.Home", "ARTIST=Bänd 東京",
                                                   "COPYRIGHT=(c) Us", "TRACKNUMBER=1"};
        EXPECT_EQ(o.comments, comments);
        const std::map<std::string, std::string> taglib = {{"TITLE", "Live.at.Home"},
                                                           {"ARTIST", "Bänd 東京"},
                                                           {"COPYRIGHT", "(c) Us"},
                                                           {"TRACKNUMBER", "1"}};
        EXPECT_EQ(o.taglib, taglib);
        const std::map<std::string, std::string> ffmpeg = {{"TITLE", "Live.at.Home"},
                                                           {"ARTIST", "Bänd 東京"},
                                                           {"COPYRIGHT", "(c) Us"},
                                                           {"track", "1"}};
        EXPECT_EQ(o.audio.tags, ffmpeg);
    }
}

TEST_F(OggCliTest, SourceTagsAndBitRatesAndHighRates) {
    fs::create_directories(dir / "in");
    const std::string tone = dir / "in/tone.wav";
    WriteWav(tone, 44100, 2, 44100 * 2);
    ASSERT_EQ(test::RunProgram({"flac", "-s", "-T", "TITLE=Source Title", "-T",
                                "ARTIST=Source Artist", "-T", "TRACKNUMBER=07", "-T", "GENRE=Disco",
                                "-o", dir / "in/tagged.flac", tone}),
              0);
    ASSERT_EQ(test::RunProgram({"lame", "--quiet", "-b", "96", tone, dir / "in/plain.mp3"}), 0);
    const int hiFrames = 96000 * 2;
    const auto hi = WriteWav(dir / "in/hi.wav", 96000, 2, hiFrames);

    Result r = Run({"-q", "-f", "ogg", "-o", dir / "out", dir / "in/tagged.flac",
                    dir / "in/plain.mp3", dir / "in/hi.wav"},
                   {"AutoDestOGGEncodingParam=0", "OGGSampleRate=0", "OGGChannels=0",
                    "OGGBitRate=0", "OGGID3TagType=1"});
    ASSERT_EQ(r.code, 0) << r.err;

    const OggOutput flac = ReadOutput(dir / "out/tagged.ogg");
    EXPECT_EQ(flac.id.nominal, 128000) << "by rate: 64 kbit/s per channel";
    const std::vector<std::string> comments = {"TITLE=Source Title", "ARTIST=Source Artist",
                                               "GENRE=Disco", "TRACKNUMBER=07"};
    EXPECT_EQ(flac.comments, comments) << "the source's own track text";
    EXPECT_EQ(flac.taglib.at("TRACKNUMBER"), "07");
    EXPECT_EQ(flac.audio.tags.at("track"), "07");

    const OggOutput mp3 = ReadOutput(dir / "out/plain.ogg");
    EXPECT_EQ(mp3.id.nominal, 96000) << "the MP3 input's bit rate";
    EXPECT_TRUE(mp3.comments.empty()) << "an input without tags gives none";

    // The encoder takes no nominal bit rate at 96 kHz: the file is made at 48 kHz.
    const OggOutput h = ReadOutput(dir / "out/hi.ogg");
    ASSERT_TRUE(h.layout.ok);
    EXPECT_EQ(h.id.rate, 48000);
    EXPECT_EQ(h.id.nominal, 128000);
    ASSERT_TRUE(h.audio.ok);
    EXPECT_LE(std::abs(double(h.layout.pages.back().granule) - hiFrames / 2), h.id.longBlock);
    EXPECT_GT(test::AlignedCorrelation(test::Tones(2, hiFrames / 2, 48000), h.audio.samples, 2),
              0.99);
}

// Short files at the common rates keep their exact length both ways: their Ogg outputs pass
// verification (and are kept), and oggenc's files convert to as many frames as oggdec gives,
// sample for sample.
TEST_F(OggCliTest, ShortFilesVerifyAndDecodeToTheirExactLength) {
    fs::create_directories(dir / "in");
    struct Case {
        std::string name;
        int frames;
    };
    std::vector<Case> cases;
    std::vector<std::string> wavs, oggs;
    for (int rate : {22050, 44100, 48000}) {
        for (int ms : {100, 500, 1000, 1500, 1800}) {
            const std::string name = std::to_string(rate) + "-" + std::to_string(ms);
            const int frames = rate * ms / 1000;
            cases.push_back({name, frames});
            wavs.push_back(dir / ("in/" + name + ".wav"));
            oggs.push_back(dir / ("in/" + name + ".ogg"));
            WriteWav(wavs.back(), rate, 2, frames);
            ASSERT_EQ(test::RunProgram({"oggenc", "-Q", "-o", oggs.back(), wavs.back()}), 0);
        }
    }

    std::vector<std::string> args = {"--verify", "-f", "ogg", "-o", dir / "ogg"};
    args.insert(args.end(), wavs.begin(), wavs.end());
    Result r = Run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    std::string expected;
    for (size_t i = 0; i < cases.size(); ++i) expected += wavs[i] + "\t" + cases[i].name + ".ogg\n";
    EXPECT_EQ(r.out, expected);

    args = {"-q", "-f", "wav", "-o", dir / "wav"};
    args.insert(args.end(), oggs.begin(), oggs.end());
    r = Run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string written = dir / ("ogg/" + cases[i].name + ".ogg");
        ASSERT_TRUE(fs::exists(written));
        EXPECT_EQ(test::ReadOggLayout(written).pages.back().granule, cases[i].frames);
        const std::string reference = dir / (cases[i].name + ".oggdec.wav");
        ASSERT_EQ(test::RunProgram({"oggdec", "-Q", "-o", reference, oggs[i]}), 0);
        const test::DecodedWav oggdec = test::ReadWav(reference);
        const test::DecodedWav converted = test::ReadWav(dir / ("wav/" + cases[i].name + ".wav"));
        EXPECT_EQ(oggdec.frames, cases[i].frames);
        EXPECT_EQ(converted.frames, oggdec.frames);
        EXPECT_TRUE(converted.samples == oggdec.samples) << "samples differ";
    }
}

}  // namespace
}  // namespace brevimo
