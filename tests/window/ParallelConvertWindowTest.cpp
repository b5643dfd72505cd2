// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window converting several files at once: real conversions of small generated files, with
// the statuses and names a one-at-a-time run gives, a Cancel that stops every running file, and
// a window that stays usable (and closable) around the run.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "WindowTestSupport.h"
#include "app/FileListView.h"
#include "app/ProgressWindows.h"
#include "base/PathUtils.h"
#include "convert/routines/OutputFormats.h"

namespace brevimo::test {
namespace {

void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutBe(std::string& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A tone, 16-bit stereo at 44.1 kHz, as WAV or (bigEndian) as the body of an AU file.
std::string Tone(double seconds, double hz, bool bigEndian) {
    const auto frames = static_cast<uint32_t>(seconds * 44100);
    std::string pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / 44100));
        for (int c = 0; c < 2; ++c) {
            if (bigEndian)
                PutBe(pcm, static_cast<uint16_t>(s), 2);
            else
                PutLe(pcm, static_cast<uint16_t>(s), 2);
        }
    }
    return pcm;
}

std::string Wav(double seconds, double hz) {
    const std::string pcm = Tone(seconds, hz, false);
    std::string out = "RIFF";
    PutLe(out, static_cast<uint32_t>(36 + pcm.size()), 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 2, 2);
    PutLe(out, 44100, 4);
    PutLe(out, 44100 * 4, 4);
    PutLe(out, 4, 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, static_cast<uint32_t>(pcm.size()), 4);
    return out + pcm;
}

std::string Au(double seconds, double hz) {
    const std::string pcm = Tone(seconds, hz, true);
    std::string out = ".snd";
    PutBe(out, 24, 4);
    PutBe(out, static_cast<uint32_t>(pcm.size()), 4);
    PutBe(out, 3, 4);  // 16-bit linear PCM
    PutBe(out, 44100, 4);
    PutBe(out, 2, 4);
    return out + pcm;
}

// Every name in a folder, hidden ones (a temporary left behind) included.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Forwards to the worker's sink; while `hold` is set, each chunk waits for a Cancel (at most
// ten seconds), so that a test can act while files are surely running.
class HoldingSink : public IProgressSink {
public:
    HoldingSink(IProgressSink& inner, const std::atomic<bool>& hold) : m_inner(inner), m_hold(hold) {}
    void BeginRun(int files) override { m_inner.BeginRun(files); }
    void EndRun() override { m_inner.EndRun(); }
    void SetBatchLine(const std::string& text) override { m_inner.SetBatchLine(text); }
    void StepBatchBar() override { m_inner.StepBatchBar(); }
    void SetFileLine(const std::string& text) override { m_inner.SetFileLine(text); }
    void SetFileBarRange(int maximum) override { m_inner.SetFileBarRange(maximum); }
    void SetFileBarPos(int position) override { m_inner.SetFileBarPos(position); }
    int FileBarWidth() override { return m_inner.FileBarWidth(); }
    void Pump() override {
        m_inner.Pump();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_hold && !m_inner.IsCancelled() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool IsCancelled() override { return m_inner.IsCancelled(); }

private:
    IProgressSink& m_inner;
    const std::atomic<bool>& m_hold;
};

class ParallelWindow : public WindowFixture {
protected:
    ParallelWindow() {
        // The real readers (the decode layer is not started in these tests).
        makers = DefaultSourceMakers();
        makers.bass = nullptr;
    }

    void List(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<std::string> paths;
        for (const auto& [name, content] : files) paths.push_back(File(name, content));
        shell.fileChoices.push_back(paths);
        Click("addFilesButton");
        ASSERT_EQ(window->View()->RowCount(), static_cast<int>(files.size()));
        auto* format = window->findChild<QComboBox*>("outputFormat");
        format->setCurrentIndex(format->findText(" to WAV"));
    }

    // The next run writes into `out` with `jobs` workers.
    void Prepare(const std::string& out, int jobs, int existsRule = kExistsRename) {
        Settings& s = window->GetSettings();
        s.DestOutputFolderOpt = kFolderCustom;
        s.DestSpecifiedFolder = out;
        s.TargetExistsOpt = existsRule;
        s.SimultaneousConversions = jobs;
    }

    // Runs `action` once, on the window's thread, as soon as `ready` holds during a run.
    void WhenRunning(std::function<bool()> ready, std::function<void()> action) {
        auto* timer = new QTimer(window.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, action] {
            if (!ready()) return;
            timer->stop();
            timer->deleteLater();
            action();
        });
        timer->start();
    }

    // The real WAV routine, each chunk held while `hold` is set.
    void HoldChunks() {
        window->Driver().SetRoutineLookup([this](int code) -> ConvertRoutine {
            auto* routine = FindAvailableOutputFormat(code)->routine;
            return [this, routine](const RoutineContext& c) {
                HoldingSink sink(c.progress, hold);
                RoutineContext inner{c.typeCode, c.sourcePath,    c.targetPath, sink,
                                     c.settings, c.batchPosition, c.sources,    c.wmaFormats};
                return routine(inner);
            };
        });
    }

    bool Converting(std::initializer_list<int> rows) {
        const auto status = Column(kColumnStatus);
        for (int row : rows)
            if (status[static_cast<size_t>(row)] != kStatusConverting) return false;
        return true;
    }

    std::atomic<bool> hold{false};
};

// Two sources that want the same name, a file that no longer decodes, a target that exists
// (numbered, or skipped): one and two workers give the same statuses, names, bytes and summary.
TEST_F(ParallelWindow, TwoWorkersGiveTheStatusesAndNamesOfOne) {
    List({{"a.wav", Wav(1.0, 440)},
          {"a.au", Au(0.5, 550)},
          {"bad.wav", Wav(0.2, 330)},
          {"c.wav", Wav(0.3, 660)},
          {"d.au", Au(0.4, 770)},
          {"e.wav", Wav(0.6, 880)}});
    WriteFile(dir / "bad.wav", std::string(4000, 'x'));  // listed, then spoilt

    struct Case {
        int existsRule;
        std::vector<std::string> statuses;
        const char* summary;
    };
    const Case cases[] = {
        {kExistsRename,
         {"a.wav", "a_1.wav", "Conversion Failure", "c_1.wav", "d.wav", "e.wav"},
         "5 converted, 1 failed, 0 skipped"},
        {kExistsSkip,
         {"a.wav", "Target exists and skipped", "Conversion Failure",
          "Target exists and skipped", "d.wav", "e.wav"},
         "3 converted, 1 failed, 2 skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existsRule);
        std::vector<std::string> statuses[2], summaries[2];
        std::set<std::string> names[2];
        std::map<std::string, std::string> bytes[2];
        for (int jobs : {1, 2}) {
            SCOPED_TRACE(jobs);
            TempDir out;
            WriteFile(out / "c.wav", "already there");
            Prepare(out.path(), jobs, c.existsRule);
            shell.fileManager.clear();
            Click("convertButton");
            const size_t k = static_cast<size_t>(jobs - 1);
            statuses[k] = Column(kColumnStatus);
            summaries[k] = {window->findChild<QLabel*>("runSummary")->text().toStdString()};
            names[k] = Names(out.path());
            for (const std::string& name : names[k]) bytes[k][name] = ReadFile(out / name);
            EXPECT_EQ(ReadFile(out / "c.wav"), "already there");
            EXPECT_EQ(shell.fileManager, std::vector<std::string>{out / "a.wav"});
            // Read back by an independent decoder: a.wav is the one-second source's.
            EXPECT_EQ(ReadWav(out / "a.wav").frames, 44100);
            if (c.existsRule == kExistsRename) {
                EXPECT_EQ(ReadWav(out / "a_1.wav").frames, 22050);
            }
            EXPECT_TRUE(window->findChild<QWidget*>("client")->isEnabled());
        }
        EXPECT_EQ(statuses[0], c.statuses);
        EXPECT_EQ(summaries[0], std::vector<std::string>{c.summary});
        EXPECT_EQ(statuses[1], statuses[0]);
        EXPECT_EQ(summaries[1], summaries[0]);
        EXPECT_EQ(names[1], names[0]);
        EXPECT_EQ(bytes[1], bytes[0]);
    }
}

// Cancel during a two-worker run ends both running files "Cancelled" and starts no other; the
// output folder keeps nothing. The window then converts again, and closing it during a run
// cancels the run and closes it once the workers are done.
TEST_F(ParallelWindow, CancelStopsEveryRunningFileAndTheWindowGoesOn) {
    List({{"1.wav", Wav(0.5, 440)},
          {"2.wav", Wav(0.5, 550)},
          {"3.wav", Wav(0.5, 660)},
          {"4.wav", Wav(0.5, 770)}});
    HoldChunks();
    TempDir out;
    Prepare(out.path(), 2);

    hold = true;
    std::set<std::string> lines;
    int height = 0, batchTop = 0, secondBarBottom = 0;
    WhenRunning([&] { return Converting({0, 1}); },
                [&] {
                    auto* progress = window->findChild<CConvertProgressDlg*>();
                    ASSERT_NE(progress, nullptr);
                    // Both running files show, each with its own line and bar.
                    for (int i = 0; i < 100 && lines.size() < 2; ++i) {
                        QTest::qWait(10);
                        lines.clear();
                        for (const char* name : {"convertFileLine", "convertFileLine2"}) {
                            const QString text = progress->findChild<QLabel*>(name)->text();
                            if (text.contains('%')) lines.insert(text.section("...", 0, 0).toStdString());
                        }
                    }
                    height = progress->height();
                    batchTop = progress->findChild<QLabel*>("convertBatchLine")->y();
                    secondBarBottom = progress->findChild<QProgressBar*>("convertFileBar2")->geometry().bottom();
                    QTest::mouseClick(progress->findChild<QPushButton*>("convertCancel"),
                                      Qt::LeftButton);
                });
    Click("convertButton");
    EXPECT_EQ(lines, (std::set<std::string>{"Converting 1.wav", "Converting 2.wav"}));
    EXPECT_EQ(height, 143 + 48) << "one more line and bar for the second worker";
    EXPECT_GT(batchTop, secondBarBottom);
    EXPECT_EQ(Column(kColumnStatus), (std::vector<std::string>{"Cancelled", "Cancelled", "", ""}));
    EXPECT_EQ(window->findChild<QLabel*>("runSummary")->text(),
              "0 converted, 0 failed, 0 skipped, 2 cancelled");
    EXPECT_TRUE(Names(out.path()).empty());
    EXPECT_TRUE(shell.fileManager.empty()) << "a cancelled run shows no output";
    EXPECT_TRUE(window->findChild<QWidget*>("client")->isEnabled());
    EXPECT_FALSE(window->findChild<CConvertProgressDlg*>()) << "the progress window is gone";

    hold = false;
    Click("convertButton");
    EXPECT_EQ(Column(kColumnStatus),
              (std::vector<std::string>{"1.wav", "2.wav", "3.wav", "4.wav"}));
    EXPECT_EQ(Names(out.path()), (std::set<std::string>{"1.wav", "2.wav", "3.wav", "4.wav"}));

    // Closing the window mid-run: the run is cancelled and waited for, then the window goes.
    TempDir out2;
    Prepare(out2.path(), 2);
    hold = true;
    WhenRunning([&] { return Converting({0, 1}); },
                [&] {
                    window->close();
                    EXPECT_TRUE(window->isVisible()) << "not while the workers run";
                });
    Click("convertButton");
    EXPECT_EQ(Column(kColumnStatus),
              (std::vector<std::string>{"Cancelled", "Cancelled", "3.wav", "4.wav"}))
        << "rows the run did not reach keep what they had";
    EXPECT_TRUE(Names(out2.path()).empty());
    for (int i = 0; i < 100 && window->isVisible(); ++i) QTest::qWait(10);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace brevimo::test
