// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brevimo::test {

namespace fs = std::filesystem;

// mkdtemp replaces the trailing XXXXXX in the writable buffer and creates the folder, so the final
// name is known only afterwards. Failure throws, so a constructed TempDir always names a folder
// that was made.
TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "brevimo-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

// Errors are collected in ec and never thrown, because a destructor must not throw. A folder that
// cannot be walked or removed is simply left behind.
TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // This runs after the pass that adds owner read, write and execute to every entry below.
    // Deleting entries from a folder needs write and execute permission on that folder.
    fs::remove_all(m_path, ec);
}

// Truncates any existing file. A path that cannot be opened writes nothing and reports nothing.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns the file's bytes unchanged; a file that cannot be opened yields "".
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// libsndfile converts every frame to 16-bit shorts, so the buffer holds frames × channels values:
// 800 stereo frames give 1600 shorts. A file sf_open refuses leaves every field zero.
DecodedWav ReadWav(const std::string& path) {
    DecodedWav d;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return d;
    d.format = info.format;
    d.samplerate = info.samplerate;
    d.channels = info.channels;
    d.frames = info.frames;
    d.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_short(f, d.samples.data(), info.frames);
    sf_close(f);
    return d;
}

namespace {

// Shared by the 16- and 32-bit writers; the sample's size picks sf_writef_short or sf_writef_int
// at compile time.
template <typename Sample>
bool WriteFrames(const std::string& path, int rate, int channels,
                 const std::vector<Sample>& samples, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        ADD_FAILURE() << "cannot write " << path << ": " << sf_strerror(nullptr);
        return false;
    }
    // Counts whole interleaved frames: 1601 samples in 2 channels make 800 frames, and the odd
    // last sample is not written.
    const auto frames = static_cast<sf_count_t>(samples.size()) / channels;
    bool written;
    if constexpr (sizeof(Sample) == sizeof(short))
        written = sf_writef_short(f, samples.data(), frames) == frames;
    else
        written = sf_writef_int(f, samples.data(), frames) == frames;
    // sf_close runs even after a short write, and a failed close also fails the call, so both
    // results count.
    written = sf_close(f) == 0 && written;
    if (!written) ADD_FAILURE() << "cannot write " << path;
    return written;
}

}  // namespace

bool WriteWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples,
              int format) {
    return WriteFrames(path, rate, channels, samples, format);
}

bool WriteWav32(const std::string& path, int rate, int channels, const std::vector<int>& samples,
                int format) {
    return WriteFrames(path, rate, channels, samples, format);
}

std::string RecordingShell::DocumentsFolder() {
    std::error_code ignored;  // a folder that cannot be made shows when it is written into
    if (!documents.empty()) fs::create_directories(documents, ignored);
    return documents;
}

namespace {
// Builds the map and log key, e.g. ("Tags", "Title") becomes "Tags/Title".
std::string Key(std::string_view group, std::string_view name) {
    return std::string(group) + "/" + std::string(name);
}
}  // namespace

// Every lookup is logged, found or not, so tests can check which settings were asked for. On a
// miss, value is left as it was and false is returned.
bool MemorySettingsStore::ReadInt(std::string_view group, std::string_view name, int32_t& value) {
    reads.push_back(Key(group, name));
    auto it = ints.find(Key(group, name));
    if (it == ints.end()) return false;
    value = it->second;
    return true;
}

bool MemorySettingsStore::ReadText(std::string_view group, std::string_view name,
                                   std::string& value) {
    reads.push_back(Key(group, name));
    auto it = texts.find(Key(group, name));
    if (it == texts.end()) return false;
    value = it->second;
    return true;
}

void MemorySettingsStore::WriteInt(std::string_view group, std::string_view name, int32_t value) {
    writes.push_back(Key(group, name));
    ints[Key(group, name)] = value;
}

void MemorySettingsStore::WriteText(std::string_view group, std::string_view name,
                                    std::string_view value) {
    writes.push_back(Key(group, name));
    texts[Key(group, name)] = std::string(value);
}

// Each call is kept as one line of text, e.g. BeginRun(3) gives "begin 3" and SetFileBarPos(40)
// gives "pos 40", so tests compare whole call sequences.
void RecordingProgress::BeginRun(int files) {
    calls.push_back("begin " + std::to_string(files));
}
void RecordingProgress::EndRun() {
    calls.push_back("end");
}
void RecordingProgress::SetBatchLine(const std::string& text) {
    calls.push_back("batch " + text);
}
void RecordingProgress::StepBatchBar() {
    calls.push_back("step");
}
void RecordingProgress::SetFileLine(const std::string& text) {
    calls.push_back("file " + text);
}
void RecordingProgress::SetFileBarRange(int maximum) {
    calls.push_back("range " + std::to_string(maximum));
}
void RecordingProgress::SetFileBarPos(int position) {
    calls.push_back("pos " + std::to_string(position));
}
// Sets cancelled only when cancelWhen exists and returns true; nothing here ever clears it.
void RecordingProgress::Pump() {
    if (cancelWhen && cancelWhen()) cancelled = true;
}

// Every worker's sink points at the view's one cancel flag, so setting cancel makes IsCancelled
// true for the run and all its workers at once.
RecordingParallelView::RecordingParallelView(int jobs) {
    for (int w = 0; w < jobs; ++w) {
        sinks.push_back(std::make_unique<RecordingProgress>());
        sinks.back()->cancelWith = &cancel;
    }
}

// Workers may finish at the same time. The lock keeps order and statuses growing together, so
// entry i of each describes the same outcome.
void RecordingParallelView::Finished(size_t index, const Outcome& outcome) {
    std::lock_guard lock(mu);
    order.push_back(index);
    statuses.push_back(outcome.text);
}

// The child exits at once, and after waitpid reaps it, no running process carries its pid. Returns
// 0 when fork fails or waitpid does not return that child.
int DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    if (child < 0 || ::waitpid(child, nullptr, 0) != child) return 0;
    return child;
}

}  // namespace brevimo::test
