// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The check a conversion run makes before MIDI input: the SoundFont beside the program is
// installed when it is there, and the user is asked once when it is not.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <map>

#include "convert/driver/DecoderStartup.h"
#include "convert/driver/Driver.h"
#include "platform/DecodeFixtures.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Each test gets a fresh temporary folder, with the program folder inside it and WAV output.
class SoundFontCheckTest : public ::testing::Test {
protected:
    TempDir dir;
    test::RecordingShell shell;
    Settings settings;
    std::vector<FileEntry> files;
    test::RecordingStatusView view;
    test::RecordingProgress progress;

    void SetUp() override {
        // Decoders must start before any conversion. TearDown stops them again.
        ASSERT_EQ(StartDecoders(""), DecoderStart::kReady);
        shell.program = dir / "program/";
        fs::create_directories(shell.program);
        settings.OutputFormat = kFormatWav;
        settings.DestOutputFolderOpt = 199;
        settings.BrowseOutputFolder = 0;
    }
    void TearDown() override { StopDecoders(); }

    void Add(const std::string& name) {
        FileEntry e;
        e.path = dir / name;
        // The input type comes from the file name, so .mid gets MIDI bytes and the rest get a
        // short 16-bit PCM tone.
        e.typeCode = GetInputTypeCode(e.path);
        if (e.typeCode == kInputMidi)
            WriteFile(e.path, test::TestMidiFile());
        else
            test::WriteTone(e.path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 800);
        files.push_back(e);
    }
    void Run(CConversionDriver& driver) {
        std::vector<FileEntry*> entries;
        std::vector<int> rows;
        // Row numbers equal positions in files, so view.statuses[i] belongs to files[i].
        for (size_t i = 0; i < files.size(); ++i) {
            entries.push_back(&files[i]);
            rows.push_back(static_cast<int>(i));
        }
        driver.ConvertFiles(entries, rows, progress, view);
    }
    void PlaceFont() {
        fs::copy_file(test::ProgramBinFolder() + kSoundFontFileName,
                      shell.program + kSoundFontFileName);
    }
    // The SoundFont is to be copied beside the program.
    std::pair<Question, std::string> Asked() const {
        return {Question::kFetchSoundFont, shell.program};
    }
};

TEST_F(SoundFontCheckTest, ARunWithoutMidiNeverLooksForTheFont) {
    Add("a.wav");
    CConversionDriver driver(settings, shell);
    Run(driver);
    // Without MIDI rows the program folder is never even asked for. A WAV written beside a.wav
    // becomes a_1.wav because that name is taken.
    EXPECT_EQ(shell.programFolderCalls, 0);
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_EQ(view.statuses[0].back(), "a_1.wav");
}

TEST_F(SoundFontCheckTest, TheFontBesideTheProgramIsInstalledWithoutAQuestion) {
    PlaceFont();
    Add("a.mid");
    CConversionDriver driver(settings, shell);
    Run(driver);
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_NE(driver.defaultSoundFont, 0);
    EXPECT_EQ(view.statuses[0].back(), "a.wav");
    EXPECT_TRUE(fs::exists(dir / "a.wav"));
}

TEST_F(SoundFontCheckTest, AnsweredNoEveryMidiRowFailsAndTheRestConvert) {
    // The .kar and .rmi files are treated as MIDI too. Their rows fail along with one.mid, but
    // only one question is asked for all three.
    for (const char* name : {"one.mid", "b.wav", "two.kar", "three.rmi"}) Add(name);
    CConversionDriver driver(settings, shell);
    Run(driver);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0], Asked());
    // With the default answer no URL is opened and the WAV row still converts.
    EXPECT_TRUE(shell.urls.empty());
    for (int row : {0, 2, 3})
        EXPECT_EQ(view.statuses[row], std::vector<std::string>{kStatusNoSoundFont});
    EXPECT_EQ(view.statuses[1].back(), "b_1.wav");
    EXPECT_EQ(driver.defaultSoundFont, 0);

    // Copied into place after that run: the next run installs it and asks nothing.
    PlaceFont();
    // Only one.mid is left. The question count staying at 1 shows a font found later is installed
    // without asking again.
    files.erase(files.begin() + 1, files.end());
    Run(driver);
    EXPECT_EQ(shell.questions.size(), 1u);
    EXPECT_NE(driver.defaultSoundFont, 0);
    EXPECT_EQ(view.statuses[0].back(), "one.wav");
}

TEST_F(SoundFontCheckTest, AnsweredYesTheRunDoesNotStart) {
    // A file that is there but is no SoundFont counts as missing.
    WriteFile(shell.program + kSoundFontFileName, "not a SoundFont");
    shell.answer = true;
    Add("b.wav");
    Add("a.mid");
    CConversionDriver driver(settings, shell);
    Run(driver);
    EXPECT_EQ(shell.questions.size(), 1u);
    // A yes opens the program folder first and then the download address.
    EXPECT_EQ(shell.urls, (std::vector<std::string>{shell.program, kSoundFontDownloadUrl}));
    // Nothing is converted or reported, not even the WAV row that needs no font.
    EXPECT_TRUE(view.statuses.empty());
    EXPECT_TRUE(view.busy.empty());
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_FALSE(fs::exists(dir / "b_1.wav"));
}

}  // namespace
}  // namespace brevimo
