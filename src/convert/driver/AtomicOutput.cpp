// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/driver/AtomicOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/PathUtils.h"
#include "convert/routines/OutputFormats.h"

namespace brevimo {

namespace {

// Sets our temporaries apart from any file a user names: a fixed random word no other program
// writes, then the host and pid of the writer.
constexpr std::string_view kTemporaryMark = ".brevimo-tmp-q7z4k.";

// What a host's name may hold in a temporary's name: letters, digits and '-' (so that the '.'
// after it ends it).
bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

size_t NameLimit(const std::string& folder) {
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

}  // namespace

std::string TemporaryTargetFor(const std::string& target, int attempt) {
    std::string folder, name = target;
    if (auto slash = target.rfind('/'); slash != std::string::npos) {
        folder = target.substr(0, slash + 1);
        name = target.substr(slash + 1);
    }
    // Hidden, unique to this process on this host, and still ending in the target's extension.
    const std::string ext = ExtensionOf(name);
    std::string stem = name.substr(0, name.size() - ext.size());
    std::string tail =
        std::string(kTemporaryMark) + ThisHostTag() + "." + std::to_string(::getpid());
    if (attempt > 0) tail += "." + std::to_string(attempt);
    tail += ext;
    // Whenever the target's name fits the file system, so must this one: a long stem is cut, and
    // a hash of the whole name keeps apart targets that differ only after the cut (x..._1, x..._2).
    // A target that does not fit keeps the long name, so that proving it fails.
    const size_t limit = NameLimit(folder);
    constexpr size_t kHashText = 17;  // "~" and 16 hex digits
    if (1 + stem.size() + tail.size() > limit && name.size() <= limit &&
        limit >= 1 + kHashText + tail.size()) {
        uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
        char hashText[kHashText + 1];
        std::snprintf(hashText, sizeof hashText, "~%016llx", static_cast<unsigned long long>(hash));
        size_t keep = limit - 1 - kHashText - tail.size();
        // Never end inside a UTF-8 sequence.
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
        stem = stem.substr(0, keep) + hashText;
    }
    return folder + "." + stem + tail;
}

TemporaryName ParseTemporaryName(const std::string& name) {
    TemporaryName none;
    if (name.size() < 2 || name[0] != '.') return none;
    const auto mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0) return none;
    // Only the extensions this program writes.
    const std::string ext = ExtensionOf(name);
    bool ours = false;
    for (const OutputFormatInfo& row : OutputFormatTable())
        if (!row.alias && ext == row.extension) ours = true;
    if (!ours) return none;
    const std::vector<std::string> fields = SplitText(
        std::string_view(name).substr(mark + kTemporaryMark.size(),
                                      name.size() - mark - kTemporaryMark.size() - ext.size()),
        '.');
    if (fields.size() != 2 && fields.size() != 3) return none;
    auto number = [](const std::string& text, long& value) {
        if (text.empty() || text.size() > 9 || text[0] == '0') return false;
        for (char c : text)
            if (c < '0' || c > '9') return false;
        value = std::strtol(text.c_str(), nullptr, 10);
        return true;
    };
    long pid = 0, attempt = 0;
    if (fields[0].empty() || !number(fields[1], pid) ||
        (fields.size() == 3 && !number(fields[2], attempt)))
        return none;
    for (char c : fields[0])
        if (!IsHostChar(c)) return none;
    return TemporaryName{fields[0], static_cast<pid_t>(pid)};
}

const std::string& ThisHostTag() {
    // Other characters become '-', and the name is cut at 32.
    static const std::string tag = [] {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
        std::string out;
        for (const char* c = host; *c && out.size() < 32; ++c) out += IsHostChar(*c) ? *c : '-';
        return out.empty() ? std::string("localhost") : out;
    }();
    return tag;
}

bool CanReplace(const std::string& target) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) return true;
    if (S_ISLNK(st.st_mode) && ::stat(target.c_str(), &st) != 0) return true;
    return S_ISREG(st.st_mode) && ::access(target.c_str(), W_OK) == 0;
}

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Once per folder and process is enough: later leftovers can only come from processes that are
// still running or that died after this sweep, and their own next run takes those.
void SweepOnce(const std::string& folder, const FileIdentities& keep) {
    static std::mutex mu;
    static std::set<std::string> swept;
    std::lock_guard lock(mu);
    if (!swept.insert(folder).second) return;
    RemoveStaleTemporaries(folder, keep);
}

bool UnnamedTemporaries() {
    return std::getenv(kNamedTemporariesVariable) == nullptr;
}

// When the process `pid` started, in seconds since the epoch; empty when it cannot be told.
std::optional<double> ProcessStart(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The command name in parentheses may hold spaces and ')'; the fields follow the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)  // field 22 is the start time
        if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
    if (ticks == 0) return std::nullopt;
    static const long long bootTime = [] {
        std::ifstream proc("/proc/stat");
        for (std::string l; std::getline(proc, l);)
            if (l.rfind("btime ", 0) == 0) return std::strtoll(l.c_str() + 6, nullptr, 10);
        return 0ll;
    }();
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (bootTime <= 0 || perSecond <= 0) return std::nullopt;
    return static_cast<double>(bootTime) +
           static_cast<double>(ticks) / static_cast<double>(perSecond);
}

// The writer a temporary of this host names is gone: no process has its pid, or the one that
// has it started after the file was last written (the pid was given out again).
bool WriterGone(pid_t pid, const struct stat& file) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    const std::optional<double> start = ProcessStart(pid);
    // Two seconds cover the boot time's whole-second reading.
    return start && *start > static_cast<double>(file.st_mtime) + 2.0;
}

// Another host's temporary is judged by its age alone, since its writer cannot be looked up from
// here: a running writer adds to its file all the time, so one untouched for a day belongs to a
// host that died or lost the folder. A writer that was only stopped that long loses that one
// file (its place fails, and a rerun converts it again), never an output.
constexpr time_t kOtherHostsLeftoverAge = 24 * 60 * 60;

bool OtherHostsLeftover(const struct stat& file) {
    return ::time(nullptr) - file.st_mtime > kOtherHostsLeftoverAge;
}

}  // namespace

bool NameFits(const std::string& target) {
    return FileNameOf(target).size() <= NameLimit(FolderOf(target));
}

bool CAtomicOutput::Open(const std::string& target, const FileIdentities& keep) {
    const std::string folder = FolderOf(target);
    SweepOnce(folder, keep);
    if (UnnamedTemporaries()) {
        m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (m_fd >= 0 && ::access(FdPath(m_fd).c_str(), W_OK) == 0) return true;
        Discard();
    }
    // No O_EXCL-less create, no link followed: a name planted by someone else is never
    // written through; the next name is tried instead.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryTargetFor(target, attempt);
        m_fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_name = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

std::string CAtomicOutput::Path() const {
    if (::access(FdPath(m_fd).c_str(), W_OK) == 0) return FdPath(m_fd);
    return m_name;
}

off_t CAtomicOutput::Size() const {
    struct stat st;
    return ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
}

bool CAtomicOutput::Sync() const {
    return ::fsync(m_fd) == 0;
}

int CAtomicOutput::Place(const std::string& target, bool replace) {
    const int error = Link(target, replace);
    if (error == 0) SyncFolder(FolderOf(target));
    return error;
}

int CAtomicOutput::Link(const std::string& target, bool replace) {
    if (m_name.empty()) {
        const std::string self = FdPath(m_fd);
        if (!replace) {
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return 0;
            return errno;
        }
        // A link cannot replace: link under a fresh hidden name, then rename over the target.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TemporaryTargetFor(target, attempt);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_name = name;
                break;
            }
            if (errno != EEXIST) return errno;
        }
        if (m_name.empty()) return EEXIST;
    } else if (!StillOurs()) {
        return ENOENT;
    }
    if (replace) {
        if (std::rename(m_name.c_str(), target.c_str()) != 0) return errno;
        m_name.clear();
        return 0;
    }
    if (::renameat2(AT_FDCWD, m_name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        m_name.clear();
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without the no-replace rename: a hard link fails on an existing name too.
    if (::link(m_name.c_str(), target.c_str()) != 0) return errno;
    ::unlink(m_name.c_str());
    m_name.clear();
    return 0;
}

void CAtomicOutput::Discard() {
    if (!m_name.empty() && StillOurs()) ::unlink(m_name.c_str());
    m_name.clear();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// The name still leads to the file this process created, not to one put in its place.
bool CAtomicOutput::StillOurs() const {
    struct stat byName, byFd;
    return m_fd >= 0 && ::lstat(m_name.c_str(), &byName) == 0 && ::fstat(m_fd, &byFd) == 0 &&
           byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

bool CanCreateOutput(const std::string& target, const FileIdentities& keep) {
    CAtomicOutput output;
    return output.Open(target, keep);
}

int RemoveStaleTemporaries(const std::string& folder, const FileIdentities& keep) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(dir)) {
        const TemporaryName temporary = ParseTemporaryName(e->d_name);
        const bool otherHost = temporary.host != ThisHostTag();
        if (temporary.pid == 0 || (!otherHost && temporary.pid == self)) continue;
        // Only a plain file of this user that no file of the run is: a link or anything else at
        // such a name is left as is.
        struct stat st;
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || keep.count({st.st_dev, st.st_ino}))
            continue;
        if (otherHost ? !OtherHostsLeftover(st) : !WriterGone(temporary.pid, st)) continue;
        if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace brevimo
