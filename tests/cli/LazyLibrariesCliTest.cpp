// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpeg and FluidSynth are loaded on first use: converting MP3, WAV, FLAC or Ogg Vorbis never
// maps them (they cost most of a start-up), while a file that needs FFmpeg still converts
// through it.
// The dynamic loader's own trace (LD_DEBUG=files in the child's environment) tells which
// libraries a run loaded.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>

#include "platform/DecodeFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(LazyLibrariesCliTest, CodecLibrariesLoadOnlyForFilesThatNeedThem) {
    TempDir dir;
    const std::string wav = dir / "tone.wav";
    test::WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100);
    test::WriteTone(dir / "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 44100);
    test::WriteTone(dir / "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 44100);
    ASSERT_EQ(test::RunProgram({"lame", "--quiet", "-b", "128", wav, dir / "tone.mp3"}), 0);
    ASSERT_EQ(test::RunProgram(
                  {"ffmpeg", "-v", "quiet", "-i", wav, "-c:a", "libopus", dir / "tone.opus"}),
              0);

    struct Case {
        const char* input;
        const char* format;
        const char* output;
        bool needsLibav;  // Opus decodes through libavcodec: shows the trace is seen
    };
    const Case cases[] = {
        {"tone.wav", "wav", "tone.wav", false},
        {"tone.mp3", "wav", "tone.wav", false},
        {"tone.flac", "wav", "tone.wav", false},
        {"tone.wav", "mp3", "tone.mp3", false},
        {"tone.ogg", "wav", "tone.wav", false},
        {"tone.opus", "wav", "tone.wav", true},
    };
    // Only the children read it: the loader of this process has long finished.
    struct TraceLoads {
        TraceLoads() { ::setenv("LD_DEBUG", "files", 1); }
        ~TraceLoads() { ::unsetenv("LD_DEBUG"); }
    } trace;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.format);
        const std::string out = dir / "out";
        const fs::path result = fs::path(out) / c.output;
        fs::remove_all(out);
        const test::CliResult r = test::CliRunner(dir.path()).Run(
            {"-q", "-f", c.format, "-o", out, dir / c.input});
        EXPECT_EQ(r.code, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
        EXPECT_GT(fs::exists(result) ? fs::file_size(result) : 0u, 1000u);
        EXPECT_EQ(r.err.find("file=libavcodec.so") != std::string::npos, c.needsLibav);
        EXPECT_EQ(r.err.find("file=libavformat.so") != std::string::npos, c.needsLibav);
        EXPECT_EQ(r.err.find("file=libfluidsynth.so"), std::string::npos);
    }
}

}  // namespace
}  // namespace brevimo
