// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WMA output through the driver: the runtime check before the run, the format the settings ask
// for, the channel a mono format gets, and a request the format list cannot meet.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <map>

#include "convert/driver/Driver.h"
#include "platform/wmrt/WmaRuntime.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"
#include "writers/WmaCheck.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class WmaRunTest : public ::testing::Test {
protected:
    TempDir dir;
    Settings settings;
    test::RecordingShell shell;
    test::RecordingProgress progress;
    test::RecordingStatusView view;
    FileEntry entry;

    WmaRunTest() {
        settings.OutputFormat = kFormatWma;
        // The tests expect the output to appear in the same temp dir as the input, as the Folder
        // checks show.
        settings.DestOutputFolderOpt = 199;
        settings.BrowseOutputFolder = 0;
    }
    ~WmaRunTest() override {
        wmrt::SetRuntimeNamesForTesting(nullptr, nullptr);
        wmrt::UnloadWmaRuntimeForTesting();
    }

    // The test tones through libsndfile: left and right carry different tones.
    void Source(int rate, int channels, int seconds, int format = SF_FORMAT_PCM_16) {
        entry.path = dir / "in.wav";
        entry.typeCode = kInputWav;
        test::WriteWav(entry.path, rate, channels, test::Tones(channels, rate * seconds, rate),
                       SF_FORMAT_WAV | format);
    }

    bool Run(CConversionDriver& driver) {
        // A single entry at index 0. The return value tells whether the run happened at all, not
        // whether the file converted.
        return driver.ConvertFiles({&entry}, {0}, progress, view);
    }

    std::vector<std::string> Folder() {
        std::vector<std::string> names;
        for (const auto& f : fs::directory_iterator(dir.path()))
            names.push_back(f.path().filename().string());
        // Sorting makes the listing independent of the order the directory returns.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(WmaRunTest, WithoutTheRuntimeTheRunNeverStarts) {
    Source(44100, 2, 1);
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        wmrt::UnloadWmaRuntimeForTesting();
        // A runtime name that cannot be found makes loading fail. Unloading first forces each pass
        // to try again.
        wmrt::SetRuntimeNamesForTesting("no-such-encoder", nullptr);
        shell.answer = yes;
        shell.questions.clear();
        shell.urls.clear();
        CConversionDriver driver(settings, shell);
        EXPECT_FALSE(Run(driver));
        // Exactly one question must be asked, carrying the help link. The link is opened only on a
        // yes, and no status, progress or file may appear either way.
        ASSERT_EQ(shell.questions.size(), 1u);
        EXPECT_EQ(shell.questions[0].first, Question::kFetchWmaRuntime);
        EXPECT_EQ(shell.questions[0].second, WmaRuntimeHelp(shell.program));
        EXPECT_EQ(shell.urls, yes ? std::vector<std::string>{WmaRuntimeHelp(shell.program)}
                                  : std::vector<std::string>{});
        EXPECT_TRUE(view.statuses.empty());
        EXPECT_TRUE(view.busy.empty());
        EXPECT_TRUE(progress.calls.empty());
        EXPECT_EQ(Folder(), std::vector<std::string>{"in.wav"});
        EXPECT_TRUE(driver.wmaFormats->empty());
    }

    // Once the runtime is there, the next run loads it without asking.
    wmrt::SetRuntimeNamesForTesting(nullptr, nullptr);
    shell.questions.clear();
    CConversionDriver driver(settings, shell);
    EXPECT_TRUE(Run(driver));
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_EQ(view.statuses[0].back(), "in.wma");
    EXPECT_FALSE(driver.wmaFormats->empty());
}

TEST_F(WmaRunTest, SettingsPickTheFormatAndTheChannel) {
    const struct {
        const char* what;
        int srcRate, srcChannels, width;
        int autoParams, rate, channels, bitrate, monoType;
        int expectRate, expectChannels, expectBitrate;
        // Values 0 and 1 name the source tone a single-channel output should carry. Only those
        // cases, with a stereo source, also check that the other tone is absent.
        int pick;  // the tone the output carries (see ToneReference)
    } cases[] = {
        {"automatic, CD stereo", 44100, 2, SF_FORMAT_PCM_16, 1, 0, 0, 0, 0, 44100, 2, 128000, -1},
        {"automatic, 8-bit mono 22.05 kHz", 22050, 1, SF_FORMAT_PCM_U8, 1, 0, 0, 0, 0, 22050, 1,
         32000, 0},
        // The low rates keep their rate at the lowest bit rate the encoder takes.
        {"automatic, 8 kHz mono", 8000, 1, SF_FORMAT_PCM_16, 1, 0, 0, 0, 0, 8000, 1, 24000, 0},
        {"automatic, 8 kHz stereo", 8000, 2, SF_FORMAT_PCM_16, 1, 0, 0, 0, 0, 8000, 2, 24000, -1},
        {"automatic, 11.025 kHz stereo", 11025, 2, SF_FORMAT_PCM_16, 1, 0, 0, 0, 0, 11025, 2, 24000,
         -1},
        {"mono format, left channel", 44100, 2, SF_FORMAT_PCM_16, 0, 44100, 1, 48000, 1, 44100, 1,
         48000, 0},
        {"mono format, right channel", 44100, 2, SF_FORMAT_PCM_16, 0, 44100, 1, 48000, 2, 44100, 1,
         48000, 1},
        {"mono format, (L+R)/2", 44100, 2, SF_FORMAT_PCM_16, 0, 44100, 1, 48000, 0, 44100, 1, 48000,
         -1},
        {"a rate the list lacks: lowest bit rate at the next rate", 44100, 2, SF_FORMAT_PCM_16, 0,
         24000, 2, 128000, 0, 32000, 2, 32000, -1},
        {"mono source into a stereo format", 44100, 1, SF_FORMAT_PCM_16, 0, 44100, 2, 96000, 0,
         44100, 2, 96000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Source(c.srcRate, c.srcChannels, 2, c.width);
        settings.AutoDestWMAEncodingParam = c.autoParams;
        settings.WMASampleRate = c.rate;
        settings.WMAChannels = c.channels;
        settings.WMABitRate = c.bitrate;
        settings.MonoType = c.monoType;
        settings.WMAID3TagType = 0;  // custom: the title is the file's name, the track the batch
        settings.WMATag.TrackNumType = 1;
        CConversionDriver driver(settings, shell);
        ASSERT_TRUE(Run(driver));
        ASSERT_EQ(view.statuses[0].back(), "in.wma");
        test::WmaFile f = test::ReadWma(dir / "in.wma");
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.rate, c.expectRate);
        EXPECT_EQ(f.channels, c.expectChannels);
        EXPECT_EQ(f.bitrate, c.expectBitrate);
        EXPECT_EQ(f.tags["title"], "in");
        EXPECT_EQ(f.tags["track"], "1");
        const auto reference =
            test::ToneReference(c.expectChannels, c.expectRate * 2, c.expectRate, c.pick);
        // The correlation is aligned before comparing, so encoder delay does not spoil the match.
        EXPECT_GT(test::AlignedCorrelation(reference, f.samples, c.expectChannels), 0.97);
        if (c.pick >= 0 && c.srcChannels == 2) {
            // Not a mix: the other channel's tone is absent.
            const auto other = test::ToneReference(1, c.expectRate * 2, c.expectRate, 1 - c.pick);
            // A low correlation with the other tone shows that one channel was taken, not a mix.
            EXPECT_LT(test::AlignedCorrelation(other, f.samples, 1), 0.2);
        }
        // The output and statuses are cleared so the next case starts from a clean folder and
        // reads its own status.
        fs::remove(dir / "in.wma");
        view.statuses.clear();
    }
}

TEST_F(WmaRunTest, ARequestTheListCannotMeetFailsTheFile) {
    Source(44100, 2, 1);
    // The runtime is loaded up front, so the driver has no reason to ask about it.
    ASSERT_TRUE(wmrt::LoadWmaRuntime());
    WmaFormatList stereoOnly = {{"128 kbps, 44 kHz, stereo CBR", 44100, 2, 128000}};
    settings.AutoDestWMAEncodingParam = 0;
    settings.WMAChannels = 1;
    settings.MonoType = 1;
    CConversionDriver driver(settings, shell);
    // The driver is given a list that offers only a stereo format, so the requested mono format
    // cannot be met.
    driver.wmaFormats = &stereoOnly;
    // The run itself happens, so Run returns true. The failure shows as the file's status, with no
    // output left and no question asked.
    EXPECT_TRUE(Run(driver));
    EXPECT_EQ(view.statuses[0].back(), kStatusFailure);
    EXPECT_EQ(Folder(), std::vector<std::string>{"in.wav"});
    EXPECT_TRUE(shell.questions.empty());
}

}  // namespace
}  // namespace brevimo
