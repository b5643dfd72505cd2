// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shared test doubles and fixtures: a scratch folder, an in-memory settings store, a desktop,
// a progress recorder and status views that record, and small file helpers.
#pragma once

#include <sndfile.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "convert/driver/BatchRun.h"
#include "convert/ProgressSink.h"
#include "convert/Shell.h"
#include "settings/Settings.h"

namespace brevimo::test {

// A fresh folder below the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// A sound file as libsndfile decodes it to 16 bits: its format and interleaved samples
// (empty when it cannot be opened).
struct DecodedWav {
    int format = 0;
    int samplerate = 0;
    int channels = 0;
    int64_t frames = 0;
    std::vector<int16_t> samples;
};
DecodedWav ReadWav(const std::string& path);

// Writes interleaved `samples` through libsndfile, the writer the tests trust: a 16-bit WAV file
// unless `format` names another (container | encoding | endianness). A file that cannot be
// written fails the test; returns whether every frame was written.
bool WriteWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples,
              int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16);
// The same from samples of the full 32-bit range, for 24- and 32-bit encodings.
bool WriteWav32(const std::string& path, int rate, int channels, const std::vector<int>& samples,
                int format);

// A pid no process has: that of a child which has exited and been reaped (0 if none could be
// started). Names of temporaries of a writer that died carry such a pid.
int DeadPid();

// A desktop that answers every question with `answer` (No unless told) and records what it was
// asked. It has a documents folder only when `documents` names one (made when asked for), and
// opens nothing.
class RecordingShell : public IShell {
public:
    std::string documents;
    std::string program = "/";
    bool answer = false;
    int programFolderCalls = 0;
    // Each question with the folder it names.
    std::vector<std::pair<Question, std::string>> questions;
    std::vector<std::string> urls, shown;

    std::string DocumentsFolder() override;
    std::string ProgramFolder() override {
        ++programFolderCalls;
        return program;
    }
    void ShowInFileManager(const std::string& path) override { shown.push_back(path); }
    bool OpenUrl(const std::string& target) override {
        urls.push_back(target);
        return false;
    }
    bool Ask(Question question, const std::string& folder) override {
        questions.emplace_back(question, folder);
        return answer;
    }
};
using SilentShell = RecordingShell;

// Keeps values in a map keyed "group/name"; can be made unreadable or unwritable.
class MemorySettingsStore : public ISettingsStore {
public:
    bool readable = true;
    bool writable = true;
    std::map<std::string, int32_t> ints;
    std::map<std::string, std::string> texts;
    std::vector<std::string> writes;  // "group/name" in write order
    std::vector<std::string> reads;   // "group/name" in read order

    bool OpenForRead() override { return readable; }
    bool OpenForWrite() override { return writable; }
    bool ReadInt(std::string_view group, std::string_view name, int32_t& value) override;
    bool ReadText(std::string_view group, std::string_view name, std::string& value) override;
    void WriteInt(std::string_view group, std::string_view name, int32_t value) override;
    void WriteText(std::string_view group, std::string_view name, std::string_view value) override;
    void Close() override {}
};

// Records every progress call as a line of text; cancels when asked by `cancelWhen`, or as soon
// as `cancelWith` (a flag it shares with others) is set.
class RecordingProgress : public IProgressSink {
public:
    std::vector<std::string> calls;
    std::atomic<bool> cancelled{false};
    int barWidth = 200;
    std::function<bool()> cancelWhen;  // polled in Pump
    const std::atomic<bool>* cancelWith = nullptr;

    void BeginRun(int files) override;
    void EndRun() override;
    void SetBatchLine(const std::string& text) override;
    void StepBatchBar() override;
    void SetFileLine(const std::string& text) override;
    void SetFileBarRange(int maximum) override;
    void SetFileBarPos(int position) override;
    int FileBarWidth() override { return barWidth; }
    void Pump() override;
    bool IsCancelled() override { return cancelled || (cancelWith && *cancelWith); }
};

// The rows of a run: every status text each row was given, and each change of the busy state.
class RecordingStatusView : public IStatusView {
public:
    std::map<int, std::vector<std::string>> statuses;
    std::vector<bool> busy;
    void SetStatus(int row, const std::string& text) override { statuses[row].push_back(text); }
    void EnsureVisible(int) override {}
    void SetBusy(bool b) override { busy.push_back(b); }
    std::string Last(int row) { return statuses[row].empty() ? "" : statuses[row].back(); }
};

// A parallel run's view: the entries' outcomes in the order they came, a RecordingProgress per
// worker, and one cancel flag for the run and every worker.
class RecordingParallelView : public IBatchView {
public:
    explicit RecordingParallelView(int jobs);
    IProgressSink& WorkerSink(int worker) override { return *sinks[static_cast<size_t>(worker)]; }
    void Finished(size_t index, const Outcome& outcome) override;
    bool IsCancelled() override { return cancel; }

    std::atomic<bool> cancel{false};
    std::vector<std::unique_ptr<RecordingProgress>> sinks;
    std::mutex mu;
    std::vector<size_t> order;
    std::vector<std::string> statuses;
};

}  // namespace brevimo::test
