#include "convert/Driver.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "base/PathUtils.h"
#include "convert/DecoderStartup.h"
#include "convert/OutputFormats.h"
#include "convert/TargetNaming.h"
#include "convert/Verify.h"
#include "platform/wmrt/WmaRuntime.h"

namespace brevimo {

namespace {

std::string Quoted(const char* format, const std::string& text) {
    std::string out = format;
    out.replace(out.find("%s"), 2, text);
    return out;
}

std::string FolderFailure(const std::string& folder) {
    return Quoted("Failed to create folder \"%s\"", folder);
}

// The finished output replaces an existing target by rename, which must not take a folder, a
// device or pipe, or a file the user may not write, in its stead. A link that leads nowhere is
// only a name and goes.
bool CanReplace(const std::string& target) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) return true;
    if (S_ISLNK(st.st_mode) && ::stat(target.c_str(), &st) != 0) return true;
    return S_ISREG(st.st_mode) && ::access(target.c_str(), W_OK) == 0;
}

size_t NameLimit(const std::string& folder) {
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

}  // namespace

namespace {

// Sets our temporaries apart from any file a user names: a fixed random word no other program
// writes, then the host and pid of the writer.
constexpr std::string_view kTemporaryMark = ".brevimo-tmp-q7z4k.";

// What a host's name may hold in a temporary's name: letters, digits and '-' (so that the '.'
// after it ends it).
bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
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

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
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

// The file a routine writes. `fd` stays open while the routine runs, so the data go to this inode
// whatever happens to names in the folder; the routine is handed its /proc/self/fd path. `name`
// is empty for an unnamed (O_TMPFILE) file, which a crash cannot leave behind.
class CTemporary {
public:
    CTemporary() = default;
    CTemporary(const CTemporary&) = delete;
    CTemporary& operator=(const CTemporary&) = delete;
    ~CTemporary() { Discard(); }

    // `keep`: files of the run, which the sweep of leftovers in the folder never takes.
    bool Open(const std::string& target, const FileIdentities& keep) {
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

    // What the routine writes to: the open file itself where /proc allows, else its name.
    std::string Path() const {
        if (::access(FdPath(m_fd).c_str(), W_OK) == 0) return FdPath(m_fd);
        return m_name;
    }

    off_t Size() const {
        struct stat st;
        return ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    }

    bool Sync() const { return ::fsync(m_fd) == 0; }

    // Gives the data the name `target`. With `replace` an existing target is replaced atomically;
    // without, an existing one is left alone and the result is EEXIST. 0 on success, else errno.
    int Place(const std::string& target, bool replace) {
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

    void Discard() {
        if (!m_name.empty() && StillOurs()) ::unlink(m_name.c_str());
        m_name.clear();
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    // The name still leads to the file this process created, not to one put in its place.
    bool StillOurs() const {
        struct stat byName, byFd;
        return m_fd >= 0 && ::lstat(m_name.c_str(), &byName) == 0 && ::fstat(m_fd, &byFd) == 0 &&
               byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
    }

    int m_fd = -1;
    std::string m_name;
};

// A power cut after this leaves the new name in the folder, not just in the cache.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Proves that an output can be written beside `target`, without touching any file that is there.
bool CanCreateTemporary(const std::string& target, const FileIdentities& keep) {
    CTemporary temporary;
    return temporary.Open(target, keep);
}

}  // namespace

namespace {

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

}  // namespace

int RemoveStaleTemporaries(const std::string& folder, const FileIdentities& keep) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(dir)) {
        const TemporaryName temporary = ParseTemporaryName(e->d_name);
        // Another machine's temporaries (a shared folder) are never judged from here.
        if (temporary.pid == 0 || temporary.pid == self || temporary.host != ThisHostTag())
            continue;
        // Only a plain file of this user that no file of the run is: a link or anything else at
        // such a name is left as is.
        struct stat st;
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || keep.count({st.st_dev, st.st_ino}))
            continue;
        if (!WriterGone(temporary.pid, st)) continue;
        if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

std::string BatchLine(int position, int files, const std::string& formatName) {
    return "Converting " + std::to_string(position) + " of " + std::to_string(files) +
           " file(s) to " + formatName + "...";
}

CConversionDriver::CConversionDriver(const Settings& settings, IShell& shell,
                                     const SourceMakers& sources)
    : m_settings(settings), m_shell(shell), m_sources(sources) {
    m_lookup = RoutineFor;
}

bool CConversionDriver::PrepareTarget(FileEntry& entry, Outcome& outcome,
                                      const ExistsTest& existsTest) {
    const ExistsTest exists = existsTest ? existsTest : ExistsTest(FileExists);
    const OutputFormatInfo* format = FindOutputFormat(m_settings.OutputFormat);
    const std::string targetExt = format ? format->extension : "";

    int folderRule = m_settings.DestOutputFolderOpt;
    std::string folder = m_settings.DestSpecifiedFolder;
    bool keepTree = m_settings.CreateDirs != 0;
    bool fallbackUsed = false;

    const std::string& source = entry.path;

    for (;;) {
        std::string base;
        bool failed = false;
        // A dry run asks only whether the folders could be made.
        auto makeFolder = [this](const std::string& path) {
            return dryRun ? FolderCouldBeCreated(path) : FolderExistsOrCreate(path, true);
        };
        if (folderRule == kFolderCustom) {
            if (folder.empty() || !makeFolder(folder)) {
                outcome = {OutcomeKind::kFolderFailed, FolderFailure(folder)};
                failed = true;
            } else {
                base = TargetBase(source, folder, keepTree);
                const std::string parent = base.substr(0, base.size() - FileNameOf(base).size());
                if (keepTree && !makeFolder(parent)) {
                    outcome = {OutcomeKind::kFolderFailed, FolderFailure(parent)};
                    failed = true;
                }
            }
        } else {
            base = TargetBase(source, {}, false);
        }

        if (!failed) {
            std::string target = base + targetExt;
            if (exists(target)) {
                const bool overwrite = m_settings.TargetExistsOpt == kExistsOverwrite;
                if (overwrite && IsSameFile(target, source)) {
                    outcome = {OutcomeKind::kSameAsSource, kStatusSameAsSource};
                    return false;
                }
                if (overwrite && !IsBatchInput(target)) {
                    // replaced once the new output is complete
                } else if (m_settings.TargetExistsOpt == kExistsSkip) {
                    outcome = {OutcomeKind::kSkipped, kStatusSkipped};
                    return false;
                } else {
                    for (int k = 1;; ++k) {
                        target = base + "_" + std::to_string(k) + targetExt;
                        if (!exists(target)) break;
                    }
                }
            }
            // Proved through the temporary name: an existing target stays until the new
            // output is complete, and is replaced only when it can be.
            if (CanReplace(target) && FileNameOf(target).size() <= NameLimit(FolderOf(target)) &&
                (dryRun ? FileCouldBeCreated(target) : CanCreateTemporary(target, m_batchInputs))) {
                entry.outputPath = target;
                return true;
            }
            outcome = {OutcomeKind::kFileFailed, Quoted("Failed to create file \"%s\"", target)};
        }

        if (!m_settings.OutputFiles2MyDocuments || fallbackUsed) return false;
        fallbackUsed = true;
        std::string documents = m_shell.DocumentsFolder();
        if (documents.empty()) return false;
        folder = documents;
        folderRule = kFolderCustom;
        keepTree = m_settings.DestOutputFolderOpt == kFolderCustom && m_settings.CreateDirs != 0;
    }
}

Outcome CConversionDriver::ConvertPrepared(FileEntry& entry, int batchPosition,
                                           IProgressSink& progress) const {
    std::string target = entry.outputPath;
    ConvertRoutine routine = m_lookup(m_settings.OutputFormat);
    CTemporary temporary;
    int result = 0;
    CPcmRecord record;
    if (routine && temporary.Open(target, m_batchInputs)) {
        RoutineContext context{entry.typeCode, entry.path,    temporary.Path(), progress,
                               m_settings,     batchPosition, m_sources, wmaFormats};
        if (verify) context.record = &record;
        record.hashSamples = VerifyRuleFor(m_settings.OutputFormat).by == VerifyBy::kSamples;
        result = routine(context);
    }
    if (!result || temporary.Size() <= 0 || !temporary.Sync()) {
        entry.outputPath.clear();
        return {OutcomeKind::kFailed, kStatusFailure};
    }
    // Checked before the output is placed, so a bad output never takes the target's name.
    if (verify && !VerifyOutput(temporary.Path(), record, m_settings.OutputFormat, m_sources)) {
        entry.outputPath.clear();
        return {OutcomeKind::kVerificationFailed, kStatusVerifyFailure};
    }
    // A file of the run is never replaced, even when it came to the target's name after the
    // target was prepared.
    const bool overwrite = m_settings.TargetExistsOpt == kExistsOverwrite && !IsBatchInput(target);
    // The exists test of PrepareTarget and this placement are apart in time: another program
    // may have taken the name since. Auto rename then moves on to the next free "_N" name, skip
    // skips; neither replaces what it finds.
    const std::string folder = FolderOf(target);
    const std::string stem = FileNameOf(entry.path);
    const std::string base = target.substr(0, target.size() - FileNameOf(target).size()) +
                             stem.substr(0, stem.size() - ExtensionOf(stem).size());
    const OutputFormatInfo* format = FindOutputFormat(m_settings.OutputFormat);
    const std::string ext = format ? format->extension : ExtensionOf(target);
    int error = temporary.Place(target, overwrite);
    for (int k = 1; error == EEXIST && m_settings.TargetExistsOpt != kExistsSkip && !overwrite &&
                    k < 1000000;
         ++k) {
        target = base + "_" + std::to_string(k) + ext;
        error = temporary.Place(target, false);
    }
    if (error != 0) {
        entry.outputPath.clear();
        if (error == EEXIST && m_settings.TargetExistsOpt == kExistsSkip)
            return {OutcomeKind::kSkipped, kStatusSkipped};
        return {OutcomeKind::kFailed, kStatusFailure};
    }
    SyncFolder(folder);
    entry.outputPath = target;
    return {OutcomeKind::kConverted, FileNameOf(target)};
}

void CConversionDriver::SetBatchInputs(const std::vector<FileEntry*>& entries) {
    m_batchInputs.clear();
    for (const FileEntry* entry : entries) {
        struct stat st;
        if (::stat(entry->path.c_str(), &st) == 0) m_batchInputs.insert({st.st_dev, st.st_ino});
    }
}

bool CConversionDriver::IsBatchInput(const std::string& path) const {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && m_batchInputs.count({st.st_dev, st.st_ino}) > 0;
}

bool CConversionDriver::CheckSoundFont(const std::vector<FileEntry*>& entries) {
    bool midi = false;
    for (const FileEntry* e : entries) {
        if (e->typeCode == kInputMidi) {
            midi = true;
            break;
        }
    }
    if (!midi || defaultSoundFont) return true;
    const std::string folder = m_shell.ProgramFolder();
    defaultSoundFont = InstallDefaultSoundFont(folder);
    if (defaultSoundFont) return true;
    if (!m_shell.AskYesNo(Quoted(kSoundFontQuestion, folder))) return true;
    m_shell.OpenUrl(folder);
    m_shell.OpenUrl(kSoundFontDownloadUrl);
    return false;
}

bool EnsureWmaRuntime(IShell& shell, WmaFormatList& formats) {
    // A list left empty by an earlier build (or never built for this owner) is built again.
    if (wmrt::IsWmaRuntimeLoaded() && !formats.empty()) return true;
    if (wmrt::LoadWmaRuntime()) return BuildWmaFormatList(formats);
    if (shell.AskYesNo(kWmaRuntimeQuestion)) shell.OpenUrl(kWmaRuntimeDownloadUrl);
    return false;
}

bool CConversionDriver::CheckWmaRuntime() {
    if (m_settings.OutputFormat != kFormatWma) return true;
    return EnsureWmaRuntime(m_shell, *wmaFormats);
}

bool CConversionDriver::ConvertFiles(const std::vector<FileEntry*>& entries,
                                     const std::vector<int>& rows, IProgressSink& progress,
                                     IStatusView& view) {
    if (!CheckWmaRuntime() || !CheckSoundFont(entries)) return false;
    SetBatchInputs(entries);
    const int n = static_cast<int>(entries.size());
    view.SetBusy(true);
    progress.BeginRun(n);
    progress.Pump();

    const OutputFormatInfo* format = FindOutputFormat(m_settings.OutputFormat);
    const std::string formatName = format ? format->name : "";

    m_batchPosition = 1;
    for (int i = 0; i < n; ++i) {
        m_batchPosition = i + 1;
        FileEntry& entry = *entries[i];
        const int row = rows[i];
        Outcome outcome;

        if (entry.typeCode == kInputMidi && !defaultSoundFont) {
            outcome = {OutcomeKind::kFailed, kStatusNoSoundFont};
        } else {
            view.EnsureVisible(row);
            view.SetStatus(row, kStatusConverting);
            progress.SetBatchLine(BatchLine(m_batchPosition, n, formatName));
            progress.StepBatchBar();
            progress.SetFileLine("Converting " + FileNameOf(entry.path) + "...");
            progress.SetFileBarPos(0);

            if (PrepareTarget(entry, outcome))
                outcome = ConvertPrepared(entry, m_batchPosition, progress);
        }

        if (outcome.Converted()) {
            view.SetOutcome(row, outcome);
            progress.Pump();
            if (progress.IsCancelled()) break;
            continue;
        }
        entry.outputPath.clear();
        if (progress.IsCancelled()) {
            view.SetOutcome(row, {OutcomeKind::kCancelled, kStatusCancelled});
            break;
        }
        view.SetOutcome(row, outcome);
    }

    const bool cancelled = progress.IsCancelled();
    progress.EndRun();
    view.SetBusy(false);

    if (!cancelled) ShowFirstOutput(entries);
    return true;
}

void CConversionDriver::ShowFirstOutput(const std::vector<FileEntry*>& entries) {
    if (!m_settings.BrowseOutputFolder) return;
    for (FileEntry* entry : entries) {
        if (!entry->outputPath.empty() && FileExists(entry->outputPath)) {
            m_shell.ShowInFileManager(entry->outputPath);
            return;
        }
    }
}

}  // namespace brevimo
