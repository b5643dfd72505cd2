// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// brevimo-cli over every format the decode layer reads: the list's facts, conversion to WAV,
// MIDI with and without the SoundFont, and a program folder without its plug-ins.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "platform/DecodeFixtures.h"
#include "sources/FFmpegFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunProgram;
using test::TempDir;
using test::WriteFile;

using Result = test::CliResult;

// One input file from MakeEveryFormat. `facts` is compared with the text after the first tab of
// that file's list line. A '*' in it means the bit rate is compared masked. `seconds` is checked
// against the converted WAV's frames divided by its sample rate.
struct Fixture {
    std::string name;
    std::string facts;  // duration, bit rate (when exact), rate and channels as listed
    double seconds;     // playing time of the output
};

// Each test gets a fresh TempDir. Every input, output folder and program copy is made under it, so
// tests do not see each other's files.
class DecodeCliTest : public ::testing::Test {
protected:
    TempDir dir;

    // `program` defaults to the built CLI. Tests that pass BareProgram() run a copy that has
    // nothing beside it.
    Result Run(const std::vector<std::string>& args,
               const std::string& program = BREVIMO_CLI_PATH) {
        return test::CliRunner(dir.path(), program).Run(args);
    }

    // The program alone in a folder of its own: no plug-ins, no SoundFont beside it.
    std::string BareProgram() {
        // copy_file with default options reports an error if the target already exists, so this
        // can be called only once per test.
        const std::string folder = dir / "bare";
        fs::create_directories(folder);
        const std::string program = folder + "/brevimo-cli";
        fs::copy_file(BREVIMO_CLI_PATH, program);
        return program;
    }

    // Runs an external encoder and requires exit status 0. The message names the tool and its last
    // argument, which is the output for most calls. An ASSERT here returns only from this helper,
    // not from the calling test.
    void Encode(const std::vector<std::string>& argv) {
        ASSERT_EQ(RunProgram(argv), 0) << argv[0] << " " << argv.back();
    }
    // Builds "ffmpeg -v quiet -y -i input args… out". The codec and format arguments go after the
    // input, so they apply to the output. -y lets an existing output be overwritten.
    void Ffmpeg(const std::string& input, const std::vector<std::string>& args,
                const std::string& out) {
        std::vector<std::string> argv = {"ffmpeg", "-v", "quiet", "-y", "-i", input};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(out);
        Encode(argv);
    }

    // One file of each format the layer reads, two seconds of tone unless synthesised.
    std::vector<Fixture> MakeEveryFormat(const std::string& folder) {
        // Most fixtures are encoded from one tone: 88200 frames at 44100 Hz, 16-bit stereo, which
        // is exactly 2 seconds.
        fs::create_directories(folder);
        const std::string tone = folder + "/tone.wav";
        test::WriteTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 88200);
        const std::string in = folder + "/";
        // -m j makes joint stereo, which the list shows as "J-Stereo" in the channel column.
        Encode({"lame", "--quiet", "-m", "j", tone, in + "a.mp3"});
        Encode({"oggenc", "-Q", "-o", in + "a.ogg", tone});
        Encode({"flac", "-s", "-o", in + "a.flac", tone});
        Encode({"wavpack", "-q", tone, "-o", in + "a.wv"});
        Ffmpeg(tone, {"-c:a", "mp2"}, in + "a.mp2");
        Ffmpeg(tone, {"-c:a", "pcm_s16be"}, in + "a.aiff");
        Ffmpeg(tone, {"-c:a", "wmav2"}, in + "a.wma");
        Ffmpeg(tone, {"-c:a", "aac"}, in + "a.m4a");
        Ffmpeg(tone, {"-c:a", "aac"}, in + "a.aac");
        Ffmpeg(tone, {"-c:a", "alac"}, in + "alac.m4a");
        Ffmpeg(tone, {"-c:a", "ac3"}, in + "a.ac3");
        Ffmpeg(tone, {"-c:a", "adpcm_adx"}, in + "a.adx");
        // Speex is resampled to 16000 Hz mono, so its expected facts read "16000 Hz\tMono" rather
        // than the stereo suffix.
        Ffmpeg(tone, {"-ar", "16000", "-ac", "1", "-c:a", "libspeex"}, in + "a.spx");
        Ffmpeg(tone, {"-c:a", "tta"}, in + "a.tta");
        // Modules and MIDI are built in memory, not from the tone. Their expected length is the
        // fixture's own constant, and the list shows them as 00:01.
        WriteFile(in + "a.mod", test::TestModFile("module"));
        WriteFile(in + "st.mod", test::TestSoundtrackerFile("old"));
        WriteFile(in + "a.xm", test::TestXmFile("xm"));
        WriteFile(in + "a.mid", test::TestMidiFile());
        const std::string stereo = "\t44100 Hz\tStereo";
        // The fixed "1411 kbps" is uncompressed 16-bit stereo at 44100 Hz: 44100 × 2 × 16 =
        // 1411200 bit/s. It applies to PCM and to the synthesised formats. Every other format's
        // bit rate depends on its encoder and is masked with "*".
        return {
            {"tone.wav", "00:02\t1411 kbps" + stereo, 2.0},
            {"a.mp3", "00:02\t*\t44100 Hz\tJ-Stereo", 2.0},
            // An .mp2 is listed by its MPEG channel mode, which only .mp3 files get.
            {"a.mp2", "00:02\t*\t44100 Hz\t", 2.0},
            {"a.ogg", "00:02\t*" + stereo, 2.0},
            {"a.aiff", "00:02\t1411 kbps" + stereo, 2.0},
            {"a.flac", "00:02\t*" + stereo, 2.0},
            {"a.wv", "00:02\t*" + stereo, 2.0},
            {"a.wma", "00:02\t*" + stereo, 2.0},
            {"a.m4a", "00:02\t*" + stereo, 2.0},
            {"a.aac", "00:02\t*" + stereo, 2.0},
            {"alac.m4a", "00:02\t*" + stereo, 2.0},
            {"a.ac3", "00:02\t*" + stereo, 2.0},
            {"a.adx", "00:02\t*" + stereo, 2.0},
            {"a.spx", "00:02\t*\t16000 Hz\tMono", 2.0},
            {"a.tta", "00:02\t*" + stereo, 2.0},
            {"a.mod", "00:01\t1411 kbps" + stereo, test::kTestModuleSeconds},
            {"st.mod", "00:01\t1411 kbps" + stereo, test::kTestModuleSeconds},
            {"a.xm", "00:01\t1411 kbps" + stereo, test::kTestModuleSeconds},
            {"a.mid", "00:01\t1411 kbps" + stereo, test::kTestMidiSeconds},
        };
    }
};

// The list's line for `path`, with a bit rate the test does not fix shown as "*".
std::map<std::string, std::string> ListedFacts(const std::string& out, bool maskBitrates) {
    // Keys are bare file names, so inputs must differ in file name; a repeated name keeps the
    // later line. Lines without a tab are skipped.
    std::map<std::string, std::string> facts;
    size_t pos = 0;
    while (pos < out.size()) {
        const size_t end = out.find('\n', pos);
        const std::string line = out.substr(pos, end - pos);
        // When the last line has no newline, find returns npos. The substr above then takes the
        // rest of the output, and pos jumps to the end to stop the loop.
        pos = end == std::string::npos ? out.size() : end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string rest = line.substr(tab + 1);
        // Replaces only a second field that ends in " kbps". For example, "00:02\t192 kbps\t44100
        // Hz\tStereo" becomes "00:02\t*\t44100 Hz\tStereo". Lines with fewer fields, or another
        // second field, are left as they are.
        if (maskBitrates) {
            const size_t a = rest.find('\t');
            const size_t b = rest.find('\t', a + 1);
            if (a != std::string::npos && b != std::string::npos &&
                rest.compare(b - 5, 5, " kbps") == 0)
                rest = rest.substr(0, a + 1) + "*" + rest.substr(b);
        }
        facts[fs::path(line.substr(0, tab)).filename().string()] = rest;
    }
    return facts;
}

// Reads only the header's frame count through libsndfile. Returns -1 when the file cannot be
// opened, so a missing output fails the range checks.
int64_t FramesOf(const std::string& wav) {
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return info.frames;
}

TEST_F(DecodeCliTest, ListsAndConvertsEveryFormat) {
    const std::vector<Fixture> fixtures = MakeEveryFormat(dir / "in");
    std::vector<std::string> paths;
    for (const Fixture& f : fixtures) paths.push_back(dir / ("in/" + f.name));

    std::vector<std::string> args = {"-l"};
    args.insert(args.end(), paths.begin(), paths.end());
    Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // Both maps come from the same run. The exact one is used when a fixture fixes its bit rate,
    // and the masked one otherwise.
    const auto masked = ListedFacts(r.out, true);
    const auto exact = ListedFacts(r.out, false);
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const bool bitrateFixed = f.facts.find('*') == std::string::npos;
        // Both maps hold the same keys, so checking the masked map's key also guards the .at()
        // below.
        ASSERT_TRUE(masked.count(f.name));
        EXPECT_EQ((bitrateFixed ? exact : masked).at(f.name), f.facts);
    }

    args = {"-q", "-f", "wav", "-o", dir / "out", "-s", "AutoDestWAVEncodingParam=1"};
    args.insert(args.end(), paths.begin(), paths.end());
    r = Run(args);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const std::string stem = fs::path(f.name).stem().string();
        // Two inputs share the stem "a" with another: the targets are numbered in list order.
        std::string target;
        // Finds this input's row by its full path followed by a tab. The target name is the text
        // from that tab to the end of the line.
        const size_t at = r.out.find(dir / ("in/" + f.name) + "\t");
        ASSERT_NE(at, std::string::npos) << r.out;
        const size_t tab = r.out.find('\t', at);
        target = r.out.substr(tab + 1, r.out.find('\n', tab) - tab - 1);
        // Requires only that the target starts with the input's stem, so whatever numbering is
        // added for the clashing "a" stems still passes.
        ASSERT_EQ(target.rfind(stem, 0), 0u) << target;
        SF_INFO info{};
        SNDFILE* wav = sf_open((dir / ("out/" + target)).c_str(), SFM_READ, &info);
        ASSERT_NE(wav, nullptr);
        sf_close(wav);
        const double seconds = static_cast<double>(info.frames) / info.samplerate;
        if (f.name == "a.mod" || f.name == "st.mod" || f.name == "a.xm" || f.name == "a.mid") {
            // Synthesised music stops at its length, give or take the last chunk.
            EXPECT_GE(seconds, f.seconds - 0.01);
            // For synthesised music the output may run past the stated length by up to 1152
            // frames, but may fall short by no more than 0.01 s (441 frames at 44100 Hz).
            EXPECT_LE(info.frames, std::llround(f.seconds * info.samplerate) + 1152);
        } else {
            // 0.05 s (2205 frames at 44100 Hz) is the allowance for decoded formats, whose
            // encoders may pad the start or end.
            EXPECT_NEAR(seconds, f.seconds, 0.05);
        }
    }
}

TEST_F(DecodeCliTest, MidiNeedsTheSoundFont) {
    fs::create_directories(dir / "in");
    WriteFile(dir / "in/a.mid", test::TestMidiFile());
    WriteFile(dir / "in/c.rmi", test::WrapInRmid(test::TestMidiFile()));
    // b.wav holds 2205 frames at 22050 Hz mono, a tenth of a second, and is PCM that needs no
    // SoundFont.
    test::WriteTone(dir / "in/b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 2205);
    // What a file holds decides, not its name: FLAC called .mid needs no SoundFont, MIDI called
    // .wav does.
    Encode({"flac", "-s", "-o", dir / "in/d.mid", dir / "in/b.wav"});
    // e.wav holds MIDI bytes, so the file's contents rather than its name must lead to the
    // SoundFont failure.
    WriteFile(dir / "in/e.wav", test::TestMidiFile());
    const std::vector<std::string> inputs = {dir / "in/a.mid", dir / "in/b.wav", dir / "in/c.rmi",
                                             dir / "in/d.mid", dir / "in/e.wav"};
    const std::string bare = BareProgram();
    // The exact row text for every MIDI input, including the RMID-wrapped c.rmi, when the bare
    // program has no SoundFont.
    const std::string failure = "Failure. Requires file \"ct4mgm.sf2\".";

    // The facts need no SoundFont.
    Result r = Run({"-l", dir / "in/a.mid"}, bare);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, (dir / "in/a.mid") + "\t00:01\t1411 kbps\t44100 Hz\tStereo\n");

    // Rows are expected in input order for one job and for two, so parallel conversion must not
    // reorder the output.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> args = {
            "-q", "-j", jobs, "-f", "wav", "-o", dir / "out", "-s", "TargetExistsOpt=22"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        r = Run(args, bare);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, inputs[0] + "\t" + failure + "\n" + inputs[1] + "\tb.wav\n" + inputs[2] +
                             "\t" + failure + "\n" + inputs[3] + "\td.wav\n" + inputs[4] + "\t" +
                             failure + "\n");
        // A failed MIDI conversion leaves no output file behind.
        EXPECT_FALSE(fs::exists(dir / "out/a.wav"));
    }

    // Beside the program, the SoundFont is found at the next start.
    fs::copy_file(test::ProgramBinFolder() + "ct4mgm.sf2", dir / "bare/ct4mgm.sf2");
    r = Run({"-q", "-f", "wav", "-o", dir / "out", dir / "in/a.mid", dir / "in/c.rmi",
             dir / "in/e.wav"},
            bare);
    EXPECT_EQ(r.code, 0) << r.out;
    // Each rendered MIDI output must hold at least this many frames and at most 1152 more.
    const int64_t frames = std::llround(test::kTestMidiSeconds * 44100);
    for (const char* out : {"out/a.wav", "out/c.wav", "out/e.wav"}) {
        const int64_t got = FramesOf(dir / out);
        EXPECT_GE(got, frames) << out;
        EXPECT_LE(got, frames + 1152) << out;
    }
}

// Files named as a format they do not hold, each listed and converted whole by the decoder of
// what it holds. Named as MIDI or a module, they used to stop early at a length counted in
// another unit.
TEST_F(DecodeCliTest, MisnamedFilesConvertWhole) {
    const std::string made = dir / "made/";
    fs::create_directories(made);
    const std::string tone = made + "tone.wav";
    // 66150 frames at 44100 Hz is 1.5 s, which matches the `seconds` of every decoded entry in
    // `held`.
    test::WriteTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 66150);
    Encode({"flac", "-s", "-o", made + "flac", tone});
    Encode({"oggenc", "-Q", "-o", made + "vorbis", tone});
    Encode({"lame", "--quiet", tone, made + "mp3"});
    // The outputs have no extension, so -f names the container that FFmpeg would otherwise guess
    // from the name.
    Ffmpeg(tone, {"-c:a", "ac3", "-f", "ac3"}, made + "ac3");
    Ffmpeg(tone, {"-c:a", "libopus", "-f", "ogg"}, made + "opus");
    // 12000 samples at 8000 Hz is also 1.5 s of voice.
    std::vector<int16_t> voice(12000);
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] = test::ToneSample(0, static_cast<int64_t>(i), 8000);
    ASSERT_TRUE(test::WriteAmrNb(made + "amr", voice));
    WriteFile(made + "midi", test::TestMidiFile());
    WriteFile(made + "xm", test::TestXmFile("xm"));

    struct Held {
        const char* file;
        double seconds;
        bool synthesised;
    };
    const Held held[] = {
        {"flac", 1.5, false},
        {"vorbis", 1.5, false},
        {"mp3", 1.5, false},
        {"ac3", 1.5, false},
        {"opus", 1.5, false},
        {"amr", 1.5, false},
        {"midi", test::kTestMidiSeconds, true},
        {"xm", test::kTestModuleSeconds, true},
    };
    // A std::map keeps the inputs sorted by path, so both runs get the same argument order. The
    // pointers refer into `held`, which outlives the map.
    std::map<std::string, const Held*> inputs;
    fs::create_directories(dir / "in");
    for (const Held& h : held) {
        // Each file is copied under four names, such as "flac_as_mid.mid"; `ext + 1` drops the
        // dot. The MP3 is not copied as .mp3, because that name would be correct. That gives 8 × 4
        // − 1 = 31 inputs.
        for (const char* ext : {".mid", ".mod", ".wav", ".mp3"}) {
            if (std::string(h.file) == "mp3" && std::string(ext) == ".mp3") continue;
            const std::string path = dir / ("in/" + std::string(h.file) + "_as_" + (ext + 1) + ext);
            fs::copy_file(made + h.file, path);
            inputs[path] = &h;
        }
    }

    std::vector<std::string> args = {"-l"};
    for (const auto& entry : inputs) args.push_back(entry.first);
    Result r = Run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    // Every misnamed input must get a row, and their file names are all distinct.
    EXPECT_EQ(ListedFacts(r.out, true).size(), inputs.size()) << r.out << r.err;

    args = {"-q", "-j", "2", "-f", "wav", "-o", dir / "out", "-s", "AutoDestWAVEncodingParam=1"};
    for (const auto& entry : inputs) args.push_back(entry.first);
    r = Run(args);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    for (const auto& [path, h] : inputs) {
        SCOPED_TRACE(path);
        SF_INFO info{};
        // All stems are distinct, so each output is simply the stem plus ".wav" with no numbering.
        const std::string out = dir / ("out/" + fs::path(path).stem().string() + ".wav");
        SNDFILE* wav = sf_open(out.c_str(), SFM_READ, &info);
        ASSERT_NE(wav, nullptr);
        sf_close(wav);
        const double seconds = static_cast<double>(info.frames) / info.samplerate;
        if (h->synthesised) {
            EXPECT_GE(seconds, h->seconds - 0.01);
            EXPECT_LE(info.frames, std::llround(h->seconds * info.samplerate) + 1152);
        } else {
            EXPECT_NEAR(seconds, h->seconds, 0.05);
        }
    }
}

TEST_F(DecodeCliTest, WithoutAddonsTheBuiltInFormatsStillOpen) {
    fs::create_directories(dir / "in");
    const std::string tone = dir / "in/tone.wav";
    // Half a second of tone: 22050 frames at 44100 Hz.
    test::WriteTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 22050);
    Encode({"lame", "--quiet", tone, dir / "in/a.mp3"});
    Encode({"oggenc", "-Q", "-o", dir / "in/a.ogg", tone});
    test::WriteTone(dir / "in/a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, 22050);
    WriteFile(dir / "in/a.mod", test::TestModFile("module"));
    WriteFile(dir / "in/a.mid", test::TestMidiFile());
    std::vector<std::string> args = {"-l"};
    for (const char* name : {"tone.wav", "a.mp3", "a.ogg", "a.aiff", "a.mod", "a.mid"})
        args.push_back(dir / ("in/" + std::string(name)));
    const Result r = Run(args, BareProgram());
    EXPECT_EQ(r.code, 0) << r.err;
    // All six files must be listed, and stderr must stay empty, so the bare program prints no
    // warning for any of them.
    EXPECT_EQ(ListedFacts(r.out, false).size(), 6u) << r.out;
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace brevimo
