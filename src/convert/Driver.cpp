#include "convert/Driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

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

// Proves that `path` can be created, without touching any file that is already there.
bool CanCreate(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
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

std::string TemporaryTargetFor(const std::string& target) {
    std::string folder, name = target;
    if (auto slash = target.rfind('/'); slash != std::string::npos) {
        folder = target.substr(0, slash + 1);
        name = target.substr(slash + 1);
    }
    // Hidden, unique to this process, and still ending in the target's extension.
    const std::string ext = ExtensionOf(name);
    std::string stem = name.substr(0, name.size() - ext.size());
    const std::string tail = ".brevimo-" + std::to_string(::getpid()) + ext;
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

std::string BatchLine(int position, int files, const std::string& formatName) {
    return "Converting " + std::to_string(position) + " of " + std::to_string(files) +
           " file(s) to " + formatName + "...";
}

CConversionDriver::CConversionDriver(const Settings& settings, IShell& shell,
                                     const SourceMakers& sources)
    : m_settings(settings), m_shell(shell), m_sources(sources) {
    m_lookup = RoutineFor;
}

bool CConversionDriver::PrepareTarget(FileEntry& entry, std::string& message,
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
                message = FolderFailure(folder);
                failed = true;
            } else {
                base = TargetBase(source, folder, keepTree);
                const std::string parent = base.substr(0, base.size() - FileNameOf(base).size());
                if (keepTree && !makeFolder(parent)) {
                    message = FolderFailure(parent);
                    failed = true;
                }
            }
        } else {
            base = TargetBase(source, {}, false);
        }

        if (!failed) {
            std::string target = base + targetExt;
            if (exists(target)) {
                if (m_settings.TargetExistsOpt == kExistsOverwrite) {
                    if (IsSameFile(target, source)) {
                        message = kStatusSameAsSource;
                        return false;
                    }
                } else if (m_settings.TargetExistsOpt == kExistsSkip) {
                    message = kStatusSkipped;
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
            if (CanReplace(target) &&
                (dryRun ? FileCouldBeCreated(target) : CanCreate(TemporaryTargetFor(target)))) {
                entry.outputPath = target;
                return true;
            }
            message = Quoted("Failed to create file \"%s\"", target);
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

std::string CConversionDriver::ConvertPrepared(FileEntry& entry, int batchPosition,
                                               IProgressSink& progress) const {
    const std::string target = entry.outputPath;
    const std::string temporary = TemporaryTargetFor(target);
    ConvertRoutine routine = m_lookup(m_settings.OutputFormat);
    int result = 0;
    CPcmRecord record;
    if (routine) {
        RoutineContext context{entry.typeCode, entry.path,    temporary, progress,
                               m_settings,     batchPosition, m_sources, wmaFormats};
        if (verify) context.record = &record;
        record.hashSamples = VerifyRuleFor(m_settings.OutputFormat).by == VerifyBy::kSamples;
        result = routine(context);
    }
    auto size = FileSize(temporary);
    // Checked before the rename, so a bad output never takes the place of an existing target.
    const bool verified = !result || !verify || !size || *size == 0 ||
                          VerifyOutput(temporary, record, m_settings.OutputFormat, m_sources);
    if (result && size && *size > 0 && verified &&
        std::rename(temporary.c_str(), target.c_str()) == 0)
        return FileNameOf(target);
    ::unlink(temporary.c_str());
    entry.outputPath.clear();
    return verified ? kStatusFailure : kStatusVerifyFailure;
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
        std::string message;
        bool converted = false;

        if (entry.typeCode == kInputMidi && !defaultSoundFont) {
            message = kStatusNoSoundFont;
        } else {
            view.EnsureVisible(row);
            view.SetStatus(row, kStatusConverting);
            progress.SetBatchLine(BatchLine(m_batchPosition, n, formatName));
            progress.StepBatchBar();
            progress.SetFileLine("Converting " + FileNameOf(entry.path) + "...");
            progress.SetFileBarPos(0);

            if (PrepareTarget(entry, message)) {
                message = ConvertPrepared(entry, m_batchPosition, progress);
                converted = !entry.outputPath.empty();
            }
        }

        if (converted) {
            view.SetStatus(row, message);
            progress.Pump();
            if (progress.IsCancelled()) break;
            continue;
        }
        entry.outputPath.clear();
        if (progress.IsCancelled()) {
            view.SetStatus(row, kStatusCancelled);
            break;
        }
        view.SetStatus(row, message);
    }

    const bool cancelled = progress.IsCancelled();
    progress.EndRun();
    view.SetBusy(false);

    if (!cancelled && m_settings.BrowseOutputFolder) {
        for (FileEntry* entry : entries) {
            if (!entry->outputPath.empty() && FileExists(entry->outputPath)) {
                m_shell.ShowInFileManager(entry->outputPath);
                break;
            }
        }
    }
    return true;
}

}  // namespace brevimo
