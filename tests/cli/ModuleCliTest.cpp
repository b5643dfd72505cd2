// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Real tracker music (a Debian game's Impulse Tracker and Scream Tracker 3 modules) through
// brevimo-cli: the list shows each module's true length at 1411 kbps, and the WAV output is the
// whole song as libopenmpt itself renders it.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "convert/driver/DecoderStartup.h"
#include "platform/DecodeFixtures.h"
#include "sources/InputTypes.h"
#include "sources/SourceFactory.h"
#include "support/CliRunner.h"
#include "support/DebianPackages.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr int kRate = 44100;

// libopenmpt's own rendering of the module: one play through, stopping at the song's end, at
// the library's default interpolation, 16-bit stereo; and the length it states.
struct Reference {
    double seconds = 0;
    std::vector<int16_t> samples;  // interleaved stereo
};

Reference RenderWithLibopenmpt(const std::string& bytes) {
    Reference ref;
    openmpt_module* m = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (!m) return ref;
    openmpt_module_set_repeat_count(m, 0);
    openmpt_module_ctl_set_text(m, "play.at_end", "stop");
    ref.seconds = openmpt_module_get_duration_seconds(m);
    int16_t chunk[2 * 4096];
    for (;;) {
        const size_t n = openmpt_module_read_interleaved_stereo(m, kRate, 4096, chunk);
        if (n == 0) break;
        ref.samples.insert(ref.samples.end(), chunk, chunk + 2 * n);
    }
    openmpt_module_destroy(m);
    return ref;
}

// Pearson correlation of the common part of two series.
template <typename T>
double Correlation(const std::vector<T>& a, const std::vector<T>& b) {
    const size_t n = std::min(a.size(), b.size());
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = a[i], y = b[i];
        sa += x;
        sb += y;
        saa += x * x;
        sbb += y * y;
        sab += x * y;
    }
    const double cov = sab - sa * sb / static_cast<double>(n);
    const double va = saa - sa * sa / static_cast<double>(n);
    const double vb = sbb - sb * sb / static_cast<double>(n);
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0.0;
}

// The loudness of each 10 ms of stereo sound.
std::vector<double> Envelope(const std::vector<int16_t>& stereo) {
    constexpr size_t kWindow = kRate / 100;
    std::vector<double> e;
    for (size_t at = 0; at + 2 * kWindow <= stereo.size(); at += 2 * kWindow) {
        double energy = 0;
        for (size_t i = at; i < at + 2 * kWindow; ++i)
            energy += static_cast<double>(stereo[i]) * stereo[i];
        e.push_back(std::sqrt(energy / kWindow));
    }
    return e;
}

TEST(ModuleCliTest, RealModulesAreListedAndConvertedWhole) {
    const test::PackageFiles modules =
        test::DebianPackageFiles("pingus-data", {".it", ".s3m", ".xm", ".mod"});
    if (modules.files.empty()) GTEST_SKIP() << modules.reason;

    // Impulse Tracker instruments may vary volume and panning at random, so libopenmpt does
    // not repeat itself exactly: a second rendering tells how close two of its own come.
    std::map<std::string, Reference> refs;
    std::map<std::string, double> selfCorrelation;
    for (const std::string& path : modules.files) {
        const std::string bytes = test::ReadFile(path);
        refs[path] = RenderWithLibopenmpt(bytes);
        ASSERT_GT(refs[path].seconds, 1.0) << path;
        selfCorrelation[path] =
            Correlation(refs[path].samples, RenderWithLibopenmpt(bytes).samples);
    }

    // The facts the list takes from the source, to a fraction of a second.
    ASSERT_EQ(StartDecoders(test::ProgramBinFolder()), DecoderStart::kReady);
    for (const std::string& path : modules.files) {
        SCOPED_TRACE(path);
        auto source = OpenAudioSource(path, GetInputTypeCode(path), 0, false);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(GetInputTypeCode(path), kInputModule);
        EXPECT_NEAR(static_cast<double>(source->GetLength()) / (kRate * 4), refs[path].seconds,
                    0.2);
        EXPECT_EQ(source->GetBitrate(), 1411);
        EXPECT_EQ(source->GetSampleRate(), kRate);
        EXPECT_EQ(source->GetChannels(), 2);
    }
    StopDecoders();

    TempDir dir;
    const test::CliRunner cli(dir.path());
    std::vector<std::string> args = {"-l"};
    args.insert(args.end(), modules.files.begin(), modules.files.end());
    test::CliResult r = cli.Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    for (const std::string& path : modules.files) {
        // Whole seconds of a length that is within 0.2 s of libopenmpt's.
        const size_t at = r.out.find(path + "\t");
        ASSERT_NE(at, std::string::npos) << path << "\n" << r.out;
        const std::string line =
            r.out.substr(at + path.size(), r.out.find('\n', at) - at - path.size());
        int minutes = -1, seconds = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "\t%d:%d", &minutes, &seconds), 2) << line;
        const int listed = minutes * 60 + seconds;
        EXPECT_GE(listed, static_cast<int>(refs[path].seconds - 0.2)) << path;
        EXPECT_LE(listed, static_cast<int>(refs[path].seconds + 0.2)) << path;
        EXPECT_EQ(line.substr(line.find('\t', 1)), "\t1411 kbps\t44100 Hz\tStereo") << path;
    }

    args = {"-q", "-f", "wav", "-o", dir / "out", "-j", "2"};
    args.insert(args.end(), modules.files.begin(), modules.files.end());
    r = cli.Run(args);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (const std::string& path : modules.files) {
        SCOPED_TRACE(path);
        const auto wav = test::ReadWav(dir / ("out/" + fs::path(path).stem().string() + ".wav"));
        ASSERT_EQ(wav.samplerate, kRate);
        ASSERT_EQ(wav.channels, 2);
        const Reference& ref = refs[path];
        EXPECT_NEAR(static_cast<double>(wav.frames) / kRate, ref.seconds, 0.2);
        EXPECT_NEAR(static_cast<double>(wav.samples.size()) / 2 / kRate,
                    static_cast<double>(ref.samples.size()) / 2 / kRate, 0.2);
        // The same sound sample by sample, as far as libopenmpt repeats itself, and the same
        // loudness from 10 ms to 10 ms throughout.
        EXPECT_GT(Correlation(wav.samples, ref.samples),
                  std::min(0.99, selfCorrelation[path] - 0.02));
        EXPECT_GT(Correlation(Envelope(wav.samples), Envelope(ref.samples)), 0.99);
    }
}

}  // namespace
}  // namespace brevimo
