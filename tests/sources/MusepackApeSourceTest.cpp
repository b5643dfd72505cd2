// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Musepack files made by mpcenc and Monkey's Audio files made by the Java encoder, read through
// the decode layer: exact lengths and facts, PCM against FFmpeg's decode, tags, damaged copies.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "convert/driver/DecoderStartup.h"
#include "platform/DecodeFixtures.h"
#include "sources/BassSource.h"
#include "sources/SourceFactory.h"
#include "sources/ReaderTestSupport.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::ReadInto;

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunProgram;
using test::TempDir;
using test::WriteFile;

// FFmpeg's Musepack decoder hands out the synthesis filter's delay as leading samples;
// libmpcdec drops them, so FFmpeg's decode lags ours by this many frames.
constexpr size_t kMpcSynthesisDelay = 481;

const char* const kTitle = "Tone Title";
const char* const kArtist = "Tone Artist";

struct Made {
    std::string path;
    int rate, channels;
    int64_t frames;
    std::string wav;  // what the encoder was given
};

// Every sample a source delivers, interleaved like the file.
std::vector<int16_t> ReadAll(CAudioSource& s) {
    std::vector<int16_t> pcm;
    const int channels = s.GetOutputChannels();
    std::vector<uint8_t> left(4608), right(4608);
    for (int n; (n = ReadInto(s, left.data(), right.data())) > 0;) {
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                int16_t v;
                std::memcpy(&v, (c == 0 ? left : right).data() + i * 2, 2);
                pcm.push_back(v);
            }
        }
    }
    return pcm;
}

std::vector<int16_t> ReadWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<int16_t> pcm(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(f, pcm.data(), info.frames);
    sf_close(f);
    return pcm;
}

class MusepackApeTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        ASSERT_EQ(StartDecoders(test::ProgramBinFolder()), DecoderStart::kReady);
    }
    void TearDown() override { StopDecoders(); }

    std::string Tone(const std::string& name, int rate, int channels, int64_t frames) {
        const std::string wav = dir / (name + ".wav");
        test::WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels,
                        static_cast<int>(frames));
        return wav;
    }

    // mpcenc writes SV8 streams with their tags in an APEv2 block.
    Made Mpc(const std::string& name, const char* quality, int rate, int channels,
             int64_t frames) {
        Made m{dir / name, rate, channels, frames, Tone(name, rate, channels, frames)};
        EXPECT_EQ(RunProgram({"mpcenc", "--silent", "--overwrite", quality, "--title", kTitle,
                              "--artist", kArtist, m.wav, m.path}),
                  0)
            << name;
        return m;
    }

    // The Java encoder writes no tags; an APEv2 block is added the way taggers do.
    Made Ape(const std::string& name, const char* level, int rate, int channels,
             int64_t frames) {
        Made m{dir / name, rate, channels, frames, Tone(name, rate, channels, frames)};
        EXPECT_EQ(RunProgram({"jmac", level, m.wav, m.path}), 0) << name;
        TagLib::APE::File file(m.path.c_str());
        EXPECT_TRUE(file.isValid()) << name;
        file.APETag(true)->setTitle(kTitle);
        file.APETag(true)->setArtist(kArtist);
        EXPECT_TRUE(file.save()) << name;
        return m;
    }
};

TEST_F(MusepackApeTest, ExactLengthFactsTagsAndPcm) {
    const Made made[] = {
        Mpc("radio.mpc", "--radio", 44100, 2, 3 * 44100),
        Mpc("insane.mpc", "--insane", 44100, 2, 10 * 44100),
        Mpc("mono.mpc", "--standard", 48000, 1, 120000),
        Ape("normal.ape", "c2", 44100, 2, 3 * 44100),
        Ape("extra.ape", "c4", 48000, 1, 120000),
    };
    for (const Made& m : made) {
        SCOPED_TRACE(m.path);
        const bool lossless = fs::path(m.path).extension() == ".ape";
        const int type = GetInputTypeCode(m.path);
        ASSERT_NE(type, 0);

        // The list opens the file for its facts: the layer's plug-in, not the FFmpeg probe.
        auto listed = OpenAudioSource(m.path, type, 0, false);
        ASSERT_TRUE(listed);
        ASSERT_NE(dynamic_cast<CBassSource*>(listed.get()), nullptr);
        const double seconds = static_cast<double>(m.frames) / m.rate;
        EXPECT_EQ(listed->GetDuration(), static_cast<int>(seconds));
        EXPECT_EQ(listed->GetLength(), static_cast<uint64_t>(m.frames * m.channels * 2));
        EXPECT_EQ(listed->GetSampleRate(), m.rate);
        EXPECT_EQ(listed->GetChannels(), m.channels);
        EXPECT_EQ(listed->GetBitsPerSample(), 16);
        const double kbps = static_cast<double>(fs::file_size(m.path)) * 8 / 1000 / seconds;
        EXPECT_EQ(listed->GetBitrate(), static_cast<int>(kbps + 0.5));
        TagRecord tags;
        EXPECT_TRUE(listed->GetTags(tags));
        EXPECT_EQ(tags.title, kTitle);
        EXPECT_EQ(tags.artist, kArtist);
        listed.reset();

        auto s = OpenAudioSource(m.path, type, 0, true);
        ASSERT_TRUE(s);
        ASSERT_NE(dynamic_cast<CBassSource*>(s.get()), nullptr);
        const std::vector<int16_t> ours = ReadAll(*s);
        const size_t samples = static_cast<size_t>(m.frames * m.channels);
        ASSERT_EQ(ours.size(), samples);
        std::vector<int16_t> ref = test::DecodeWithFfmpeg(m.path);
        if (lossless) {
            EXPECT_TRUE(ours == ref) << "differs from FFmpeg's decode";
            EXPECT_TRUE(ours == ReadWav(m.wav)) << "differs from the encoder's input";
            continue;
        }
        const size_t skip = kMpcSynthesisDelay * static_cast<size_t>(m.channels);
        ASSERT_GE(ref.size(), skip + samples);
        int worst = 0;
        for (size_t i = 0; i < samples; ++i)
            worst = std::max(worst, std::abs(ours[i] - ref[skip + i]));
        EXPECT_LE(worst, 1);
        // A lossy copy of the tone, not silence that happens to match.
        const std::vector<int16_t> input = ReadWav(m.wav);
        double signal = 0, noise = 0;
        for (size_t i = 0; i < samples; ++i) {
            const double x = input[i], e = ours[i] - x;
            signal += x * x;
            noise += e * e;
        }
        EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 20.0);
    }
}

// Cut short or with bits flipped anywhere, the header included: each copy is refused or
// decodes what it can, never more than the length it announced, through the layer and through
// the factory with its FFmpeg fall-back.
TEST_F(MusepackApeTest, DamagedCopiesOpenOrFailCleanly) {
    const Made made[] = {
        Mpc("a.mpc", "--radio", 44100, 2, 44100),
        Ape("a.ape", "c2", 44100, 2, 44100),
    };
    std::mt19937 random(23);
    int n = 0;
    for (const Made& m : made) {
        const std::string bytes = ReadFile(m.path);
        std::vector<std::string> damaged;
        for (size_t keep : {size_t{3}, size_t{12}, size_t{40}, size_t{100}, bytes.size() / 10,
                            bytes.size() / 2, bytes.size() - 1})
            damaged.push_back(bytes.substr(0, keep));
        for (int copy = 0; copy < 24; ++copy) {
            std::string flipped = bytes;
            // Half the copies hit the headers, half anywhere.
            const size_t span = copy % 2 ? flipped.size() : std::min<size_t>(flipped.size(), 128);
            for (int bit = 0; bit <= copy % 6; ++bit)
                flipped[random() % span] ^= static_cast<char>(1 << (random() % 8));
            damaged.push_back(flipped);
        }
        const int type = GetInputTypeCode(m.path);
        for (const std::string& d : damaged) {
            const std::string broken = dir / ("broken" + std::to_string(n++) +
                                              fs::path(m.path).extension().string());
            WriteFile(broken, d);
            SCOPED_TRACE(broken + " from " + m.path);
            {
                CBassSource layer;
                if (layer.Open(broken, 0) == 1) {
                    const uint64_t announced = layer.GetLength();
                    const std::vector<int16_t> pcm = ReadAll(layer);
                    if (announced) {
                        EXPECT_LE(pcm.size() * 2, announced);
                    }
                    TagRecord tags;
                    layer.GetTags(tags);
                }
            }
            if (auto s = OpenAudioSource(broken, type, 0, true)) {
                EXPECT_LE(ReadAll(*s).size(), static_cast<size_t>(m.frames * m.channels) * 8);
            }
            EXPECT_EQ(ReadFile(broken), d);
        }
    }
}

}  // namespace
}  // namespace brevimo
