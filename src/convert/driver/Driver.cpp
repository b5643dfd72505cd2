// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/driver/Driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/PathUtils.h"
#include "base/ProjectAddresses.h"
#include "convert/driver/BatchRun.h"
#include "convert/driver/DecoderStartup.h"
#include "convert/driver/NamePattern.h"
#include "convert/driver/TargetNaming.h"
#include "convert/routines/OutputFormats.h"
#include "convert/routines/Verify.h"
#include "platform/wmrt/WmaRuntime.h"
#include "settings/OutputShaping.h"

namespace brevimo {

namespace {

std::string Quoted(const char* format, const std::string& text) {
    std::string out = format;
    out.replace(out.find("%s"), 2, text);
    return out;
}

// `name` is the output an update run placed for `source`, still as it was placed. Another run
// into the same folder may have placed it since this one read the index.
bool PlacedFor(CMirrorIndex& index, const std::string& name, const std::string& source) {
    auto recorded = [&] {
        const std::optional<MirrorRecord> r = index.ForOutput(index.Relative(name));
        return r && r->source == source && StampOf(name) == r->outputStamp;
    };
    if (recorded()) return true;
    index.Refresh();
    return recorded();
}

std::string FolderFailure(const std::string& folder) {
    return Quoted("Failed to create folder \"%s\"", folder);
}

std::string StemOf(const std::string& name) {
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

std::string FolderPart(const std::string& path) {
    return path.substr(0, path.size() - FileNameOf(path).size());
}

// SafeFileNames: 0 off, 1 on, 2 where the output folder lies on a FAT, exFAT or NTFS volume.
bool SafeNamesFor(int setting, const std::string& root) {
    return setting == 1 || (setting == 2 && OnWindowsVolume(root));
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
    const bool update = m_settings.TargetExistsOpt == kExistsUpdate;

    int folderRule = m_settings.DestOutputFolderOpt;
    std::string folder = m_settings.DestSpecifiedFolder;
    bool keepTree = m_settings.CreateDirs != 0;
    bool fallbackUsed = false;

    const std::string& source = entry.path;
    // Under the update rule the decision comes from the source's size and time and the index,
    // before the source is opened.
    const std::optional<FileStamp> sourceStamp = update ? StampOf(source) : std::nullopt;
    std::optional<TagRecord> tags;
    const std::string naming = NamingSource(entry);
    const std::string settingsKey = SettingsKey(entry);

    for (;;) {
        std::string root;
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
                root = folder.back() == '/' ? folder : folder + "/";
            }
        } else {
            root = FolderPart(source);
        }

        Plan plan;
        if (!failed && update) {
            plan.index = &IndexFor(root);
            if (std::optional<std::string> made = UpToDateIn(*plan.index, source, sourceStamp, settingsKey)) {
                entry.outputPath = *made;
                outcome = {OutcomeKind::kUpToDate, kStatusUpToDate};
                return false;
            }
            plan.earlier = plan.index->ForSource(source);
        }

        std::string base;
        if (!failed) {
            std::string relative =
                folderRule == kFolderCustom && keepTree ? SourceFolderTree(source) : std::string();
            if (m_settings.OutputNamePattern.empty()) {
                relative += StemOf(FileNameOf(naming));
            } else {
                if (!tags) {
                    tags = ReadNameTags(source, entry.typeCode);
                    // A sheet's track is named by the sheet's fields, the file's filling gaps.
                    if (entry.cue) {
                        for (std::string TagRecord::*text : kTagRecordTexts)
                            if (!(entry.cue->tags.*text).empty())
                                (*tags).*text = entry.cue->tags.*text;
                        for (const auto& [key, values] : entry.cue->tags.extra)
                            tags->extra[key] = values;
                    }
                }
                relative += ExpandNamePattern(m_settings.OutputNamePattern, *tags, source);
            }
            if (SafeNamesFor(m_settings.SafeFileNames, root))
                relative = SafeRelativePath(relative, targetExt);
            base = root + relative;
            const std::string parent = FolderPart(base);
            if (parent != root && !makeFolder(parent)) {
                outcome = {OutcomeKind::kFolderFailed, FolderFailure(parent)};
                failed = true;
            }
        }

        if (!failed) {
            std::string target = base + targetExt;
            // Under the update rule only a stale output of this same source, still the file
            // that was placed, is replaced; any other file is a stranger's, and the target moves
            // on to a free name.
            auto ours = [&](const std::string& name) {
                return plan.index && PlacedFor(*plan.index, name, source);
            };
            if (exists(target)) {
                const bool overwrite = m_settings.TargetExistsOpt == kExistsOverwrite;
                if ((overwrite || update) && IsSameFile(target, source)) {
                    outcome = {OutcomeKind::kSameAsSource, kStatusSameAsSource};
                    return false;
                }
                if (overwrite && !IsBatchInput(target)) {
                    // replaced once the new output is complete
                } else if (update && ours(target) && !IsBatchInput(target)) {
                    plan.replaceOurs = true;
                } else if (m_settings.TargetExistsOpt == kExistsSkip) {
                    outcome = {OutcomeKind::kSkipped, kStatusSkipped};
                    return false;
                } else {
                    target = NumberedTarget(base, targetExt, [&](const std::string& name) {
                        if (!exists(name)) return true;
                        plan.replaceOurs = update && ours(name) && !IsBatchInput(name);
                        return plan.replaceOurs;
                    });
                }
            }
            // Proved through the temporary name: an existing target stays until the new
            // output is complete, and is replaced only when it can be.
            if (CanReplace(target) && NameFits(target) &&
                (dryRun ? FileCouldBeCreated(target) : CanCreateOutput(target, m_batchInputs))) {
                entry.outputPath = target;
                plan.numberingBase = base;
                std::lock_guard lock(m_planMu);
                m_plans[&entry] = std::move(plan);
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

// The tracks of one CUE sheet share their audio file: each track's record is told apart by its
// number beside the settings' hash.
std::string CConversionDriver::SettingsKey(const FileEntry& entry) const {
    return entry.cue ? m_settingsHash + "#" + std::to_string(entry.cue->track) : m_settingsHash;
}

std::optional<std::string> CConversionDriver::UpToDateIn(
    const CMirrorIndex& index, const std::string& source,
    const std::optional<FileStamp>& sourceStamp, const std::string& settingsKey) const {
    if (!sourceStamp) return std::nullopt;
    for (const MirrorRecord& r : index.ForSource(source)) {
        const std::string output = index.Folder() + r.output;
        if (r.sourceStamp == *sourceStamp && r.settings == settingsKey &&
            StampOf(output) == r.outputStamp)
            return output;
    }
    return std::nullopt;
}

bool CConversionDriver::UpToDate(const std::string& source) {
    if (m_settings.TargetExistsOpt != kExistsUpdate) return false;
    if (m_settingsHash.empty()) m_settingsHash = HashText(OutputShapingText(m_settings));
    std::string root = m_settings.DestOutputFolderOpt == kFolderCustom
                           ? m_settings.DestSpecifiedFolder
                           : FolderPart(source);
    if (root.empty() || !FolderExists(root)) return false;
    if (root.back() != '/') root += '/';
    return UpToDateIn(IndexFor(root), source, StampOf(source), m_settingsHash).has_value();
}

std::optional<CConversionDriver::Plan> CConversionDriver::TakePlan(const FileEntry& entry) const {
    std::lock_guard lock(m_planMu);
    auto it = m_plans.find(&entry);
    if (it == m_plans.end()) return std::nullopt;
    Plan plan = std::move(it->second);
    m_plans.erase(it);
    return plan;
}

CMirrorIndex& CConversionDriver::IndexFor(const std::string& folder) {
    std::lock_guard lock(m_planMu);
    std::unique_ptr<CMirrorIndex>& index = m_indexes[folder];
    if (!index) {
        index = std::make_unique<CMirrorIndex>(folder);
        index->Load();
    }
    return *index;
}

std::vector<CMirrorIndex*> CConversionDriver::Indexes() const {
    std::lock_guard lock(m_planMu);
    std::vector<CMirrorIndex*> all;
    for (const auto& [folder, index] : m_indexes) all.push_back(index.get());
    return all;
}

void CConversionDriver::EndBatch() {
    if (dryRun) return;
    for (CMirrorIndex* index : Indexes()) index->Compact();
}

void CConversionDriver::Record(const FileEntry& entry, const Plan& plan, const std::string& target,
                               const FileStamp& sourceStamp) const {
    if (!plan.index) return;
    const std::string relative = plan.index->Relative(target);
    const std::optional<FileStamp> placed = StampOf(target);
    if (relative.empty() || !placed) return;
    plan.index->Put({relative, entry.path, sourceStamp, SettingsKey(entry), *placed});
    // The source's output under its former name (re-tagged, or another pattern) goes, when it is
    // still the file that was placed there. An output in another format is another copy's.
    for (const MirrorRecord& r : plan.earlier) {
        if (r.output == relative || ExtensionOf(r.output) != ExtensionOf(relative)) continue;
        const std::string old = plan.index->Folder() + r.output;
        if (StampOf(old) == r.outputStamp) ::unlink(old.c_str());
        plan.index->Erase(r.output);
    }
}

Outcome CConversionDriver::ConvertPrepared(FileEntry& entry, int batchPosition,
                                           IProgressSink& progress) const {
    const std::optional<Plan> plan = TakePlan(entry);
    if (dryRun) return {OutcomeKind::kConverted, entry.outputPath};
    std::string target = entry.outputPath;
    // Taken before the source is read: a change during the conversion makes the record stale.
    struct stat sourceStat {};
    const bool sourceStated = ::stat(entry.path.c_str(), &sourceStat) == 0;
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
    // Set before the name is given, so the output never shows with another time.
    if (m_settings.KeepSourceTime && sourceStated) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, sourceStat.st_mtim};
        ::utimensat(AT_FDCWD, output.Path().c_str(), times, 0);
    }
    // A file of the run is never replaced, even when it came to the target's name after the
    // target was prepared.
    const bool overwrite =
        (m_settings.TargetExistsOpt == kExistsOverwrite || (plan && plan->replaceOurs)) &&
        !IsBatchInput(target);
    // The exists test of PrepareTarget and this placement are apart in time: another program
    // may have taken the name since. Auto rename then moves on to the next free "_N" name, skip
    // skips; neither replaces what it finds.
    int error = output.Place(target, overwrite);
    // Two update runs converting one source at once: the one that places second takes the
    // other's output of the same source and settings as its own, not a stranger's.
    if (error == EEXIST && plan && plan->index && !IsBatchInput(target) &&
        PlacedFor(*plan->index, target, entry.path))
        error = output.Place(target, true);
    if (error == EEXIST && m_settings.TargetExistsOpt != kExistsSkip && !overwrite) {
        const OutputFormatInfo* format = FindOutputFormat(m_settings.OutputFormat);
        target = NumberedTarget(plan ? plan->numberingBase : NumberingBase(NamingSource(entry), target),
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
    if (plan && sourceStated)
        Record(entry, *plan, target,
               {sourceStat.st_size, sourceStat.st_mtim.tv_sec, sourceStat.st_mtim.tv_nsec});
    return {OutcomeKind::kConverted, FileNameOf(target)};
}

void CConversionDriver::SetBatchInputs(const std::vector<FileEntry*>& entries) {
    // The settings as this batch runs with them; the window changes them between runs.
    m_settingsHash = HashText(OutputShapingText(m_settings));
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
