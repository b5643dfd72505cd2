// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/driver/MirrorIndex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/FieldEscape.h"
#include "base/PathUtils.h"

namespace brevimo {

namespace {

// Append and Compact write this as the first line of a new file. It holds no tab, so Apply finds
// no checksum in it and skips it.
constexpr const char* kHeader = "brevimo-index 1";

// Gives size, seconds and nanoseconds as three tab-separated decimals. Apply reads them back from
// fields 3 to 5 for the source and 7 to 9 for the output.
std::string StampText(const FileStamp& s) {
    return std::to_string(s.size) + "\t" + std::to_string(s.seconds) + "\t" +
           std::to_string(s.nanoseconds);
}

// Succeeds only when all of the text is one decimal that fits in int64. Empty text, trailing
// characters such as "12x", and overflow (errno set) all fail.
bool ParseNumber(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == 0;
}

// The line with its checksum: a torn or edited line fails it.
std::string Sealed(const std::string& body) {
    return body + "\t" + HashText(body) + "\n";
}

// Builds ten fields: "o", output, source, three source-stamp numbers, settings and three
// output-stamp numbers. Apply checks for exactly this count. The text fields pass through
// EscapeField here and through UnescapeField in Apply.
std::string RecordLine(const MirrorRecord& r) {
    return Sealed("o\t" + EscapeField(r.output) + "\t" + EscapeField(r.source) + "\t" +
                  StampText(r.sourceStamp) + "\t" + EscapeField(r.settings) + "\t" +
                  StampText(r.outputStamp));
}

// Holds the lock file of an index while it lives: appends and rewrites of every run go one at
// a time. Without a lock (a read-only folder) nothing is written anyway.
class IndexLock {
public:
    // Opens the lock file, creating it if needed, and blocks in an exclusive flock until no other
    // run holds it. A wait that a signal interrupts is retried.
    explicit IndexLock(const std::string& path) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) return;
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // Closing the descriptor releases the flock, so the lock lasts exactly as long as this
    // object's scope.
    ~IndexLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Appends the file to `text` in 64 KiB reads and retries on EINTR. It returns false only when open
// fails, so a missing index gives empty text.
bool ReadWhole(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    return true;
}

// Loops because write may take only part of the buffer. EINTR retries; an error or a zero-byte
// write gives false.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Uses st_mtim so the stamp has nanoseconds. Missing paths, folders and devices give nullopt.
std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::string HashText(const std::string& text) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// With the trailing '/', FilePath and Relative can join and compare by plain concatenation. An
// empty folder becomes "/".
CMirrorIndex::CMirrorIndex(std::string folder) : m_folder(std::move(folder)) {
    if (m_folder.empty() || m_folder.back() != '/') m_folder += '/';
}

std::string CMirrorIndex::FilePath() const {
    return m_folder + kMirrorIndexName;
}

// With folder "/out/", the path "/out/a/b.mp3" gives "a/b.mp3". "/out/" itself and "/outside/x"
// give empty: the path must be strictly longer than the folder and start with it.
std::string CMirrorIndex::Relative(const std::string& path) const {
    if (path.size() <= m_folder.size() || path.compare(0, m_folder.size(), m_folder) != 0)
        return {};
    return path.substr(m_folder.size());
}

void CMirrorIndex::Apply(const std::string& line) {
    const auto tab = line.rfind('\t');
    // The hash after the last tab must match the text before it. Otherwise the line is dropped
    // silently, so a torn last line or a hand edit changes nothing.
    if (tab == std::string::npos || HashText(line.substr(0, tab)) != line.substr(tab + 1)) return;
    const std::vector<std::string> f = SplitText(line.substr(0, tab), '\t');
    // Removes the record and its single m_bySource pair together, so both maps always describe the
    // same set of outputs.
    auto drop = [&](const std::string& output) {
        auto it = m_records.find(output);
        if (it == m_records.end()) return;
        auto [a, b] = m_bySource.equal_range(it->second.source);
        for (; a != b; ++a) {
            if (a->second == output) {
                m_bySource.erase(a);
                break;
            }
        }
        m_records.erase(it);
    };
    if (f.size() == 2 && f[0] == "d") {
        drop(UnescapeField(f[1]));
        return;
    }
    if (f.size() != 10 || f[0] != "o") return;
    MirrorRecord r;
    r.output = UnescapeField(f[1]);
    r.source = UnescapeField(f[2]);
    r.settings = UnescapeField(f[6]);
    // An empty output or any number that fails to parse rejects the whole line. Any earlier record
    // for that output stays as it was.
    if (r.output.empty() || !ParseNumber(f[3], r.sourceStamp.size) ||
        !ParseNumber(f[4], r.sourceStamp.seconds) ||
        !ParseNumber(f[5], r.sourceStamp.nanoseconds) || !ParseNumber(f[7], r.outputStamp.size) ||
        !ParseNumber(f[8], r.outputStamp.seconds) || !ParseNumber(f[9], r.outputStamp.nanoseconds))
        return;
    // A later line for the same output replaces the earlier one, including its source link.
    // Replaying the file in order therefore ends with the newest record.
    drop(r.output);
    m_bySource.emplace(r.source, r.output);
    m_records[r.output] = std::move(r);
}

void CMirrorIndex::Load() {
    // Stats the file before reading it. If another run appends in between, the saved stamp is
    // older than the text read, and the next Refresh reads again instead of missing the change.
    const std::optional<FileStamp> stamp = StampOf(FilePath());
    std::string text;
    ReadWhole(FilePath(), text);
    std::lock_guard lock(m_mu);
    m_loaded = stamp.value_or(FileStamp{});
    m_records.clear();
    m_bySource.clear();
    for (const std::string& line : SplitText(text, '\n'))
        if (!line.empty()) Apply(line);
}

void CMirrorIndex::Refresh() {
    const std::optional<FileStamp> stamp = StampOf(FilePath());
    {
        std::lock_guard lock(m_mu);
        // Compares only size and modification time. m_mu is released before Load, which takes it
        // itself.
        if (stamp.value_or(FileStamp{}) == m_loaded) return;
    }
    Load();
}

std::optional<MirrorRecord> CMirrorIndex::ForOutput(const std::string& relative) const {
    std::lock_guard lock(m_mu);
    auto it = m_records.find(relative);
    if (it == m_records.end()) return std::nullopt;
    return it->second;
}

std::vector<MirrorRecord> CMirrorIndex::ForSource(const std::string& source) const {
    std::lock_guard lock(m_mu);
    std::vector<MirrorRecord> found;
    auto [a, b] = m_bySource.equal_range(source);
    // at() relies on every m_bySource pair having its record, which drop and Apply keep true.
    for (; a != b; ++a) found.push_back(m_records.at(a->second));
    return found;
}

std::vector<MirrorRecord> CMirrorIndex::All() const {
    std::lock_guard lock(m_mu);
    std::vector<MirrorRecord> all;
    for (const auto& [output, record] : m_records) all.push_back(record);
    return all;
}

bool CMirrorIndex::Append(const std::string& line) {
    // The lock file is shared with other runs, so their lines never interleave. O_APPEND places
    // each write at the current end.
    IndexLock lock(FilePath() + ".lock");
    if (!lock.Held()) return false;
    const int fd = ::open(FilePath().c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A line a killed run left unfinished gets its end, so that this one starts on its own.
    std::string text;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size == 0) {
        text = std::string(kHeader) + "\n";
    } else if (st.st_size > 0) {
        char last = '\n';
        // A last byte other than '\n' means a run stopped mid-line. Writing a newline first ends
        // that torn line, which then fails its checksum, and keeps this line whole.
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') text = "\n";
    }
    text += line;
    // fdatasync puts the record on disk before the caller counts the output as placed.
    const bool ok = WriteAll(fd, text) && ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

bool CMirrorIndex::Put(const MirrorRecord& record) {
    const std::string line = RecordLine(record);
    {
        std::lock_guard lock(m_mu);
        // Memory is updated from the same line, minus its '\n', that goes to disk, so both are
        // parsed identically. The return value reports only the disk write.
        Apply(line.substr(0, line.size() - 1));
    }
    return Append(line);
}

bool CMirrorIndex::Erase(const std::string& relative) {
    // A "d" line. When Load replays the file, it removes any record an earlier "o" line added for
    // this output.
    const std::string line = Sealed("d\t" + EscapeField(relative));
    {
        std::lock_guard lock(m_mu);
        Apply(line.substr(0, line.size() - 1));
    }
    return Append(line);
}

bool CMirrorIndex::Compact() {
    // The lock is held from the reload to the rename, so no other run can append a line the
    // rewrite would lose.
    IndexLock lock(FilePath() + ".lock");
    if (!lock.Held()) return false;
    // What is on disk holds every run's records, ours among them.
    Load();
    std::string text = std::string(kHeader) + "\n";
    for (const MirrorRecord& r : All()) text += RecordLine(r);
    // Written beside the index, synced, then renamed over it, so readers see either the old file
    // or the whole new one. On any failure the temporary is removed and the old index stays.
    const std::string temporary = FilePath() + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), FilePath().c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. A failure here is ignored.
    const int dir = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace brevimo
