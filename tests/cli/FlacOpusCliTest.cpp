// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC and Opus output through the real brevimo-cli binary, over a table of real inputs (16-,
// 24-bit and float WAV, 24-bit AIFF, 8-bit WAV, mono, 6 channels, 24-bit 96 kHz FLAC, 24-bit
// WavPack, 8 kHz mu-law): FLAC and WAV in Auto read back by libsndfile against the source's own
// samples and width, `flac -t`; Opus read back by libopusfile against the source's sound after
// the pre-skip, with its header's rate and channels; tags by TagLib and FFmpeg; -j 1 and -j 2
// write the same bytes.
#include <gtest/gtest.h>
#include <opus/opusfile.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "support/CliRunner.h"
#include "support/FfmpegTags.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A sound as libsndfile reads it: planar doubles at full scale 1, and its sub-format.
struct Sound {
    // Stays false when sf_open fails, leaving rate, channels and planes empty, or when fewer
    // frames than the header's count could be read.
    bool ok = false;
    int rate = 0, channels = 0, subformat = 0;
    std::vector<std::vector<double>> planes;
};

// Reads every frame as interleaved doubles in one call, then splits them into one plane per
// channel: frame i of a stereo file sits at all[2i] and all[2i+1]. The sub-format is the low part
// of the format word, so a 24-bit WAV and a 24-bit FLAC both report SF_FORMAT_PCM_24.
Sound ReadSound(const std::string& path) {
    Sound s;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    s.subformat = info.format & SF_FORMAT_SUBMASK;
    std::vector<double> all(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_double(f, all.data(), info.frames);
    sf_close(f);
    // Planes are sized by the frames actually read, so a short read gives shorter planes, and
    // every plane has the same length.
    s.planes.assign(size_t(info.channels), std::vector<double>(size_t(got)));
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < info.channels; ++c)
            s.planes[size_t(c)][size_t(i)] = all[size_t(i) * size_t(info.channels) + size_t(c)];
    s.ok = got == info.frames;
    return s;
}

// Tones of their own frequency in each channel, through libsndfile in `format`.
void WriteToneFile(const std::string& path, int format, int rate, int channels, double seconds) {
    // The count truncates: 1.5 s at 44100 Hz gives 66150 frames.
    const auto frames = size_t(rate * seconds);
    std::vector<double> all(frames * size_t(channels));
    // Channel c plays 220 + 110c Hz, so channel 0 is at 220 Hz and channel 5 at 770 Hz, and a
    // swapped channel shows up in the per-channel checks. The 0.6 amplitude keeps every integer
    // format below clipping.
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            all[i * size_t(channels) + size_t(c)] =
                0.6 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * double(i) / rate);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed ASSERT here returns only from this helper and marks the test failed.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(sf_writef_double(f, all.data(), sf_count_t(frames)), sf_count_t(frames));
    sf_close(f);
}

struct Input {
    const char* name;
    const char* file;
    int format;  // libsndfile's, for everything but WavPack (made from a WAV of this format)
    int rate, channels;
    // What Auto is expected to write, not what was read. Float WAV becomes 24-bit FLAC but stays
    // float in WAV; unsigned 8-bit WAV comes back from FLAC as signed 8-bit; mu-law becomes 16-bit
    // in both.
    int flacSubformat, wavSubformat;  // what Auto must write
};

// The WavPack row's format describes the WAV that wavpack compresses.
const Input kInputs[] = {
    {"16-bit WAV", "s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, SF_FORMAT_PCM_16,
     SF_FORMAT_PCM_16},
    {"24-bit WAV", "s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, SF_FORMAT_PCM_24,
     SF_FORMAT_PCM_24},
    {"float WAV", "f32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, SF_FORMAT_PCM_24,
     SF_FORMAT_FLOAT},
    {"24-bit AIFF", "aiff24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 44100, 2, SF_FORMAT_PCM_24,
     SF_FORMAT_PCM_24},
    {"8-bit WAV", "u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 2, SF_FORMAT_PCM_S8,
     SF_FORMAT_PCM_U8},
    {"mono WAV", "mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32000, 1, SF_FORMAT_PCM_16,
     SF_FORMAT_PCM_16},
    {"6-channel WAV", "six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 6, SF_FORMAT_PCM_16,
     SF_FORMAT_PCM_16},
    {"24-bit 96 kHz FLAC", "hires.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 2,
     SF_FORMAT_PCM_24, SF_FORMAT_PCM_24},
    {"24-bit WavPack", "pack24.wv", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, SF_FORMAT_PCM_24,
     SF_FORMAT_PCM_24},
    {"8 kHz mu-law", "ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, SF_FORMAT_PCM_16,
     SF_FORMAT_PCM_16},
};

class FlacOpusCliTest : public testing::Test {
protected:
    // Each reference is read back from the file libsndfile actually wrote, so it holds the
    // source's quantised samples rather than the ideal sine. When the wavpack tool is missing,
    // that row gets neither a reference nor an input, and the tests skip any row without a
    // reference.
    void SetUp() override {
        for (const Input& in : kInputs) {
            const std::string path = dir / ("in/" + std::string(in.file));
            fs::create_directories(dir / "in");
            if (fs::path(path).extension() == ".wv") {
                if (std::system("command -v wavpack >/dev/null") != 0) continue;
                const std::string wav = dir / "wavpack-source.wav";
                WriteToneFile(wav, in.format, in.rate, in.channels, 1.5);
                // The row's WAV is kept as the reference, because the .wv file itself is not read
                // back here.
                ASSERT_EQ(std::system(("wavpack -q -y '" + wav + "' -o '" + path + "'").c_str()),
                          0);
                references[in.name] = ReadSound(wav);
            } else {
                WriteToneFile(path, in.format, in.rate, in.channels, 1.5);
                references[in.name] = ReadSound(path);
            }
            ASSERT_TRUE(references[in.name].ok) << in.name;
            // Inputs keep kInputs' order minus skipped rows, so inputs[0] is s16.wav.
            inputs.push_back(path);
        }
    }
    test::CliResult Run(std::vector<std::string> args) { return cli.Run(args); }
    // Only the stem is kept: "s24.wav" with ".flac" in folder F gives F/s24.flac.
    std::string Output(const Input& in, const std::string& folder, const char* extension) {
        return folder + "/" + fs::path(in.file).stem().string() + extension;
    }

    TempDir dir;
    test::CliRunner cli{dir.path()};
    std::vector<std::string> inputs;
    std::map<std::string, Sound> references;
};

// Each output sample against the source's: equal, or for float into 24-bit FLAC the source's
// rounding to 24 bits (within half a step of the float).
void ExpectSameSamples(const Sound& out, const Sound& ref, bool roundedTo24) {
    ASSERT_EQ(out.channels, ref.channels);
    // Checking channel 0 is enough, since ReadSound gives every plane the same length.
    ASSERT_EQ(out.planes[0].size(), ref.planes[0].size());
    for (int c = 0; c < ref.channels; ++c) {
        size_t differing = 0;
        for (size_t i = 0; i < ref.planes[size_t(c)].size(); ++i) {
            const double want =
                roundedTo24 ? std::nearbyint(ref.planes[size_t(c)][i] * 8388608.0) / 8388608.0
                            : ref.planes[size_t(c)][i];
            if (out.planes[size_t(c)][i] != want) ++differing;
        }
        // Mismatches are counted, so a bad channel reports once instead of once per sample.
        EXPECT_EQ(differing, 0u) << "channel " << c;
    }
}

TEST_F(FlacOpusCliTest, FlacAndWavInAutoKeepEverySampleAndTheWidth) {
    const std::string flacDir = dir / "flac", wavDir = dir / "wav";
    std::vector<std::string> args = {"-q", "--verify", "-f", "flac", "-o", flacDir};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const test::CliResult flac = Run(args);
    EXPECT_EQ(flac.code, 0) << flac.out << flac.err;
    args = {"-q", "-f", "wav", "-o", wavDir};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const test::CliResult wav = Run(args);
    EXPECT_EQ(wav.code, 0) << wav.out << wav.err;

    // The flac -t integrity check runs only when the tool is on the PATH.
    const bool haveFlacTool = std::system("command -v flac >/dev/null") == 0;
    for (const Input& in : kInputs) {
        if (!references.count(in.name)) continue;
        SCOPED_TRACE(in.name);
        const Sound& ref = references[in.name];
        const std::string flacFile = Output(in, flacDir, ".flac");
        const Sound f = ReadSound(flacFile);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.rate, in.rate);
        if (haveFlacTool) {
            EXPECT_EQ(std::system(("flac -t -s '" + flacFile + "' 2>/dev/null").c_str()), 0);
        }
        const Sound w = ReadSound(Output(in, wavDir, ".wav"));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.rate, in.rate);
        EXPECT_EQ(f.subformat, in.flacSubformat);
        // Only a float source gets the 24-bit rounding allowance; integer sources must match
        // exactly.
        ExpectSameSamples(f, ref, (in.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT);
        EXPECT_EQ(w.subformat, in.wavSubformat);
        // WAV keeps the source's own width, float included, so no rounding is allowed.
        ExpectSameSamples(w, ref, false);
    }
}

// Channel c of `decoded` against the source's channel, linearly resampled to 48 kHz.
double ChannelCorrelation(const std::vector<float>& decoded, const std::vector<double>& source,
                          int rate) {
    // Returns the cosine of the two signals: 1 for the same shape at any gain, and 0 when either
    // is silent. Lag is not searched, so this relies on the pre-skip already being removed by
    // op_read_float.
    double ab = 0, aa = 0, bb = 0;
    // Source position per 48 kHz frame: at 8000 Hz the step is 1/6. Decoded frame 7 maps to x =
    // 1.1667, interpolated between source frames 1 and 2.
    const double step = double(rate) / 48000;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const double x = double(i) * step;
        const auto k = size_t(x);
        // Stops where interpolation would read past the source's last frame.
        if (k + 1 >= source.size()) break;
        const double ref = source[k] + (source[k + 1] - source[k]) * (x - double(k));
        ab += ref * decoded[i];
        aa += ref * ref;
        bb += double(decoded[i]) * decoded[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

TEST_F(FlacOpusCliTest, OpusKeepsTheSoundTheLengthAndTheHeader) {
    const std::string opusDir = dir / "opus";
    std::vector<std::string> args = {"-q", "--verify", "-f", "opus", "-o", opusDir};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const test::CliResult r = Run(args);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    for (const Input& in : kInputs) {
        if (!references.count(in.name)) continue;
        SCOPED_TRACE(in.name);
        const Sound& ref = references[in.name];
        int error = 0;
        OggOpusFile* of = op_open_file(Output(in, opusDir, ".opus").c_str(), &error);
        ASSERT_NE(of, nullptr) << error;
        const OpusHead* head = op_head(of, -1);
        // The header records the source rate, while the decoder always delivers 48 kHz.
        EXPECT_EQ(int(head->input_sample_rate), in.rate);
        EXPECT_EQ(head->output_gain, 0);
        const int channels = head->channel_count;
        EXPECT_EQ(channels, in.channels);
        // op_read_float starts after the pre-skip.
        std::vector<std::vector<float>> decoded(static_cast<size_t>(channels));
        // 5760 frames per channel is 120 ms at 48 kHz, the longest Opus packet. The size passed is
        // in floats, while the return value counts frames.
        std::vector<float> buffer(5760 * size_t(channels));
        // The loop ends on 0 at the end of the stream or on a negative error.
        for (int n; (n = op_read_float(of, buffer.data(), int(buffer.size()), nullptr)) > 0;)
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    decoded[size_t(c)].push_back(buffer[size_t(i * channels + c)]);
        op_free(of);
        // The source length in 48 kHz frames: 1.5 s at 8000 Hz is 12000 frames, which is 72000 at
        // 48 kHz. The tolerance of 960 is one 20 ms frame.
        const double sourceFrames = double(ref.planes[0].size()) * 48000 / in.rate;
        EXPECT_NEAR(double(decoded[0].size()), sourceFrames, 960) << "one 20 ms frame";
        // Mono and stereo keep the source's order; 5.1 is in the Vorbis order (FL FC FR BL BR
        // LFE) of the surround mapping. The LFE channel is coded band-limited: not compared.
        static constexpr int kVorbisOf51[] = {0, 2, 1, 4, 5};
        ASSERT_EQ(channels, in.channels);
        for (int c = 0; c < std::min(channels, 5); ++c) {
            // The source's WAV order is FL FR FC LFE BL BR, so Vorbis channel 1 (FC) is read from
            // source 2 and channel 2 (FR) from source 1. The LFE, Vorbis 5, falls outside
            // min(channels, 5).
            const int from = channels == 6 ? kVorbisOf51[c] : c;
            EXPECT_GT(ChannelCorrelation(decoded[size_t(c)], ref.planes[size_t(from)], in.rate),
                      0.98)
                << "channel " << c;
        }
    }
}

// Tags of the Opus and FLAC tag options, read by TagLib and by FFmpeg.
TEST_F(FlacOpusCliTest, TagOptionsReachBothReaders) {
    for (const char* format : {"flac", "opus"}) {
        SCOPED_TRACE(format);
        const std::string group = std::string(format) == "flac" ? "FLACTag" : "OpusTag";
        const std::string type =
            std::string(format) == "flac" ? "FLACID3TagType" : "OpusID3TagType";
        const std::string out = dir / (std::string("tags-") + format);
        // Each run must produce the title "Le Titre", artist "Ana" and track 9, as read back by
        // both TagLib and FFmpeg.
        const test::CliResult r = Run(
            {"-q", "-f", format, "-o", out, "-s", type + "=0", "-s", group + "/TitleAsFileName=0",
             "-s", group + "/Title=Le Titre", "-s", group + "/Artist=Ana", "-s",
             group + "/TrackNumType=2", "-s", group + "/CustomTrackNum=9", inputs[0]});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // The output is named after inputs[0], s16.wav.
        const std::string file = out + "/s16." + format;
        TagLib::FileRef ref(file.c_str());
        ASSERT_FALSE(ref.isNull());
        EXPECT_EQ(ref.tag()->title().to8Bit(true), "Le Titre");
        EXPECT_EQ(ref.tag()->artist().to8Bit(true), "Ana");
        EXPECT_EQ(ref.tag()->track(), 9u);
        test::TagMap ff = test::FfmpegTags(file, test::TagPlace::kContainerAndStream);
        // Keys are lowercased so that lookups match whatever case FFmpeg reports for each
        // container.
        std::map<std::string, std::string> lower;
        for (const auto& [k, v] : ff) {
            std::string key = k;
            for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            lower[key] = v;
        }
        EXPECT_EQ(lower["title"], "Le Titre");
        EXPECT_EQ(lower["artist"], "Ana");
        // A missing key reads as "" through operator[], so it fails as a mismatch instead of
        // throwing.
        EXPECT_EQ(lower["track"], "9");
    }
}

TEST_F(FlacOpusCliTest, OneAndTwoJobsWriteTheSameBytes) {
    for (const char* format : {"flac", "opus"}) {
        SCOPED_TRACE(format);
        // Index 0 holds the -j 1 run and index 1 the -j 2 run, each mapping a file name to its
        // bytes.
        std::map<std::string, std::string> runs[2];
        for (int jobs : {1, 2}) {
            const std::string out = dir / (std::string(format) + std::to_string(jobs));
            std::vector<std::string> args = {"-q", "-j", std::to_string(jobs), "-f", format,
                                             "-o", out};
            args.insert(args.end(), inputs.begin(), inputs.end());
            ASSERT_EQ(Run(args).code, 0);
            for (const auto& e : fs::directory_iterator(out))
                runs[jobs - 1][e.path().filename().string()] = test::ReadFile(e.path().string());
        }
        // One file per input means no extra or missing output; the two maps are then compared
        // whole.
        EXPECT_EQ(runs[0].size(), inputs.size());
        EXPECT_TRUE(runs[0] == runs[1]);
    }
}

}  // namespace
}  // namespace brevimo
