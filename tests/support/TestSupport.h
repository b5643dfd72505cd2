// Shared test doubles and fixtures: a scratch folder, an in-memory settings store, a progress
// recorder, and small file helpers.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

// A pid no process has: that of a child which has exited and been reaped (0 if none could be
// started). Names of temporaries of a writer that died carry such a pid.
int DeadPid();

// A desktop that has no documents folder, opens nothing and answers every question No.
class SilentShell : public IShell {
public:
    std::string DocumentsFolder() override { return {}; }
    std::string ProgramFolder() override { return "/"; }
    void ShowInFileManager(const std::string&) override {}
    bool OpenUrl(const std::string&) override { return false; }
    bool Ask(Question, const std::string&) override { return false; }
};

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

// Records every progress call as a line of text; cancels when asked by `cancelWhen`.
class RecordingProgress : public IProgressSink {
public:
    std::vector<std::string> calls;
    std::atomic<bool> cancelled{false};
    int barWidth = 200;
    std::function<bool()> cancelWhen;  // polled in Pump

    void BeginRun(int files) override;
    void EndRun() override;
    void SetBatchLine(const std::string& text) override;
    void StepBatchBar() override;
    void SetFileLine(const std::string& text) override;
    void SetFileBarRange(int maximum) override;
    void SetFileBarPos(int position) override;
    int FileBarWidth() override { return barWidth; }
    void Pump() override;
    bool IsCancelled() override { return cancelled; }
};

}  // namespace brevimo::test
