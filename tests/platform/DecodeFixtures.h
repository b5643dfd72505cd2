// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fixtures for the decode layer's tests: test tones written through libsndfile, files made by
// the real encoders (lame, oggenc, flac, wavpack, ffmpeg), an independent decode by ffmpeg, and
// MIDI, MOD and XM files built by our own small writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevimo::test {

// The folder of the built executables, with its trailing separator: the plug-ins lie in its
// addons/, the SoundFont beside them.
std::string ProgramBinFolder();

// Runs argv[0] (looked up in PATH) and returns its exit status; its output goes to
// stdoutPath when one is given, else nowhere.
int RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath = {});

// A tone of its own pitch per channel, loud enough to survive any codec.
int16_t ToneSample(int channel, int64_t frame, int rate);

// Writes `frames` frames of ToneSample through libsndfile; format is SF_FORMAT_* (container
// and encoding).
void WriteTone(const std::string& path, int format, int rate, int channels, int frames);

// The file decoded by ffmpeg into interleaved 16-bit samples, every channel kept.
std::vector<int16_t> DecodeWithFfmpeg(const std::string& path);

// A two-track MIDI file, 480 ticks per quarter: one quarter note at 120 and then at 240 beats
// per minute for two quarters each, so it plays 1.5 seconds.
inline constexpr double kTestMidiSeconds = 1.5;
std::string TestMidiFile();
// A format 1 MIDI file of the given tracks' event bytes (end-of-track events included, or not),
// `division` ticks a quarter note, its header counting the tracks.
std::string SmfFile(uint16_t division, const std::vector<std::string>& tracks);
// The same music inside a RIFF RMID file.
std::string WrapInRmid(const std::string& smf);

// A four-channel ProTracker module named `title` whose single pattern breaks after 16 rows at
// speed 6, tempo 125: it plays 1.92 seconds.
inline constexpr double kTestModuleSeconds = 1.92;
std::string TestModFile(const std::string& title);
// The same music in the old 15-sample layout, which carries no signature at all.
std::string TestSoundtrackerFile(const std::string& title);
// A two-channel FastTracker 2 module of the same length.
std::string TestXmFile(const std::string& title);

}  // namespace brevimo::test
