// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/driver/Driver.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "base/PathUtils.h"
#include "base/ProjectAddresses.h"
#include "convert/driver/BatchRun.h"
#include "convert/driver/DecoderStartup.h"
#include "convert/driver/TargetNaming.h"
#include "convert/routines/OutputFormats.h"
#include "convert/routines/Verify.h"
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

}  // namespace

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
    const std::string naming = NamingSource(entry);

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
                base = TargetBase(naming, folder, keepTree);
                const std::string parent = base.substr(0, base.size() - FileNameOf(base).size());
                if (keepTree && !makeFolder(parent)) {
                    outcome = {OutcomeKind::kFolderFailed, FolderFailure(parent)};
                    failed = true;
                }
            }
        } else {
            base = TargetBase(naming, {}, false);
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
                    target = NumberedTarget(base, targetExt,
                                            [&](const std::string& name) { return !exists(name); });
                }
            }
            // Proved through the temporary name: an existing target stays until the new
            // output is complete, and is replaced only when it can be.
            if (CanReplace(target) && NameFits(target) &&
                (dryRun ? FileCouldBeCreated(target) : CanCreateOutput(target, m_batchInputs))) {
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
    if (dryRun) return {OutcomeKind::kConverted, entry.outputPath};
    std::string target = entry.outputPath;
    ConvertRoutine routine = m_lookup(m_settings.OutputFormat);
    CAtomicOutput output;
    int result = 0;
    CPcmRecord record;
    if (routine && output.Open(target, m_batchInputs)) {
        RoutineContext context{entry.typeCode, entry.path,    output.Path(), progress,
                               m_settings,     batchPosition, m_sources,     wmaFormats};
        if (verify) context.record = &record;
        if (entry.cue) context.cue = &*entry.cue;
        record.hashSamples = VerifyRuleFor(m_settings.OutputFormat).by == VerifyBy::kSamples;
        result = routine(context);
    }
    if (!result || output.Size() <= 0 || !output.Sync()) {
        entry.outputPath.clear();
        return {OutcomeKind::kFailed, kStatusFailure};
    }
    // Checked before the output is placed, so a bad output never takes the target's name.
    if (verify && !VerifyOutput(output.Path(), record, m_settings.OutputFormat, m_sources)) {
        entry.outputPath.clear();
        return {OutcomeKind::kVerificationFailed, kStatusVerifyFailure};
    }
    // A file of the run is never replaced, even when it came to the target's name after the
    // target was prepared.
    const bool overwrite = m_settings.TargetExistsOpt == kExistsOverwrite && !IsBatchInput(target);
    // The exists test of PrepareTarget and this placement are apart in time: another program
    // may have taken the name since. Auto rename then moves on to the next free "_N" name, skip
    // skips; neither replaces what it finds.
    int error = output.Place(target, overwrite);
    if (error == EEXIST && m_settings.TargetExistsOpt != kExistsSkip && !overwrite) {
        const OutputFormatInfo* format = FindOutputFormat(m_settings.OutputFormat);
        target = NumberedTarget(NumberingBase(NamingSource(entry), target),
                                format ? format->extension : ExtensionOf(target),
                                [&](const std::string& name) {
                                    error = output.Place(name, false);
                                    return error != EEXIST;
                                });
    }
    if (error != 0) {
        entry.outputPath.clear();
        if (error == EEXIST && m_settings.TargetExistsOpt == kExistsSkip)
            return {OutcomeKind::kSkipped, kStatusSkipped};
        return {OutcomeKind::kFailed, kStatusFailure};
    }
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
    if (!m_shell.Ask(Question::kFetchSoundFont, folder)) return true;
    m_shell.OpenUrl(folder);
    m_shell.OpenUrl(kSoundFontDownloadUrl);
    return false;
}

std::string WmaRuntimeHelp(const std::string& programFolder) {
    if (*configured::kWmaRuntimeUrl) return configured::kWmaRuntimeUrl;
    return (std::filesystem::path(programFolder) / kInstalledReadme).lexically_normal().string();
}

bool EnsureWmaRuntime(IShell& shell, WmaFormatList& formats) {
    // A list left empty by an earlier build (or never built for this owner) is built again.
    if (wmrt::IsWmaRuntimeLoaded() && !formats.empty()) return true;
    if (wmrt::LoadWmaRuntime()) return BuildWmaFormatList(formats);
    const std::string help = WmaRuntimeHelp(shell.ProgramFolder());
    if (shell.Ask(Question::kFetchWmaRuntime, help)) shell.OpenUrl(help);
    return false;
}

bool CConversionDriver::CheckWmaRuntime() {
    if (m_settings.OutputFormat != kFormatWma) return true;
    return EnsureWmaRuntime(m_shell, *wmaFormats);
}

CConversionDriver::RunStop CConversionDriver::CheckRun(const std::vector<FileEntry*>& entries) {
    if (!dryRun && !CheckWmaRuntime()) return RunStop::kWmaRuntime;
    if (!CheckSoundFont(entries)) return RunStop::kSoundFont;
    return RunStop::kNone;
}

std::optional<Outcome> CConversionDriver::CheckFile(const FileEntry& entry) const {
    if (entry.typeCode == kInputMidi && !defaultSoundFont)
        return Outcome{OutcomeKind::kFailed, kStatusNoSoundFont};
    return std::nullopt;
}

namespace {

// One file at a time on one progress sink: each file shows "Converting..." in its row, the
// batch line and an empty file bar before its target is prepared, and its outcome when done.
class CShownRun : public IBatchView {
public:
    CShownRun(const std::vector<int>& rows, const std::string& formatName, IProgressSink& progress,
              IStatusView& view)
        : m_rows(rows), m_formatName(formatName), m_progress(progress), m_view(view) {}

    IProgressSink& WorkerSink(int) override { return m_progress; }
    void StartFile(size_t index) override {
        const int row = m_rows[index];
        m_view.EnsureVisible(row);
        m_view.SetStatus(row, kStatusConverting);
        m_progress.SetBatchLine(
            BatchLine(static_cast<int>(index) + 1, static_cast<int>(m_rows.size()), m_formatName));
        m_progress.StepBatchBar();
        m_progress.SetFileBarPos(0);
    }
    void Finished(size_t index, const Outcome& outcome) override {
        m_view.SetOutcome(m_rows[index], outcome);
        // A Cancel pressed after the routine last looked is seen before the next file starts.
        if (outcome.Converted()) m_progress.Pump();
    }
    bool IsCancelled() override { return m_progress.IsCancelled(); }

private:
    const std::vector<int>& m_rows;
    const std::string& m_formatName;
    IProgressSink& m_progress;
    IStatusView& m_view;
};

}  // namespace

bool CConversionDriver::ConvertFiles(const std::vector<FileEntry*>& entries,
                                     const std::vector<int>& rows, IProgressSink& progress,
                                     IStatusView& view) {
    if (CheckRun(entries) != RunStop::kNone) return false;
    view.SetBusy(true);
    progress.BeginRun(static_cast<int>(entries.size()));
    progress.Pump();

    const OutputFormatInfo* format = FindOutputFormat(m_settings.OutputFormat);
    const std::string formatName = format ? format->name : "";
    CShownRun shown(rows, formatName, progress, view);
    RunBatch(*this, entries, 1, shown);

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
