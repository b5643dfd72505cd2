// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The policy of a run: what a run and each file must have before they start, where a file's
// output goes and how that target is proved, and how a file is converted, verified and placed.
// The batch loop (BatchRun.h) takes each file through these steps. This folder is the top of the
// engine: the file list, the driver and its batch loop, target naming, the atomic output, PCM
// conditioning, the routines and the one output-format table, and the progress and shell
// interfaces through which the front ends take part.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Outcome.h"
#include "convert/ProgressSink.h"
#include "convert/Shell.h"
#include "convert/driver/AtomicOutput.h"
#include "convert/driver/FileEntry.h"
#include "convert/driver/MirrorIndex.h"
#include "convert/routines/Routine.h"
#include "settings/Settings.h"
#include "writers/WmaFormats.h"

namespace brevimo {

inline constexpr const char* kStatusConverting = "Converting...";
inline constexpr const char* kStatusFailure = "Conversion Failure";
inline constexpr const char* kStatusCancelled = "Cancelled";
inline constexpr const char* kStatusNoSoundFont = "Failure. Requires file \"ct4mgm.sf2\".";
// Where a free General MIDI SoundFont can be had.
inline constexpr const char* kSoundFontDownloadUrl =
    "https://packages.debian.org/stable/timgm6mb-soundfont";
// The README as the package installs it, from the program folder (lib/brevimo/ beside share/).
inline constexpr const char* kInstalledReadme = "../../share/doc/brevimo/README.md";
inline constexpr const char* kStatusSkipped = "Target exists and skipped";
inline constexpr const char* kStatusUpToDate = "Up to date";
inline constexpr const char* kStatusVerifyFailure = "Verification Failure";
inline constexpr const char* kStatusSameAsSource =
    "Target file name is same as original file that can't be overwritten. Please output files to "
    "a custom folder.";

// The progress window's batch line: "Converting 2 of 5 file(s) to MP3...".
std::string BatchLine(int position, int files, const std::string& formatName);

// Where a user without the WMA encoder learns how to get one (its "WMA output" section says
// which codec library build WMA output needs): the address the build is configured with, else
// the installed README.
std::string WmaRuntimeHelp(const std::string& programFolder);

// True at once when the WMA runtime is loaded and `formats` is filled; otherwise loads it and
// fills `formats`. When it cannot be loaded, asks whether to get it, naming WmaRuntimeHelp
// (opened on Yes), and returns false.
bool EnsureWmaRuntime(IShell& shell, WmaFormatList& formats);

class CConversionDriver {
public:
    // Finds the routine of an output format code; empty when the build has none.
    using RoutineLookup = std::function<ConvertRoutine(int code)>;
    // Tells whether a candidate target name is taken (a file or folder on disk by default).
    using ExistsTest = std::function<bool(const std::string& path)>;

    CConversionDriver(const Settings& settings, IShell& shell,
                      const SourceMakers& sources = DefaultSourceMakers());

    void SetRoutineLookup(RoutineLookup lookup) { m_lookup = std::move(lookup); }

    // A run of one file at a time, shown on one progress sink and the rows' Status cells: the
    // run preconditions, the batch loop, and the file manager at the end. rows[i] is the list
    // row of entries[i]. False when a run precondition ended the run before any file was touched.
    bool ConvertFiles(const std::vector<FileEntry*>& entries, const std::vector<int>& rows,
                      IProgressSink& progress, IStatusView& view);

    // The files of the run: no target replaces one of them (overwrite gives such a target the
    // next free "_N" name instead), and the sweep of stale temporaries never takes one. Every
    // batch sets them before its first target is prepared.
    void SetBatchInputs(const std::vector<FileEntry*>& entries);

    // Builds and proves the target of `entry`: on success stores it as the entry's output path;
    // on failure returns false with the outcome in `outcome`.
    bool PrepareTarget(FileEntry& entry, Outcome& outcome, const ExistsTest& exists = {});

    // Converts one prepared entry (entry.outputPath holds its target) and returns its outcome:
    // converted with the output's file name, or the failure. Clears the output path on failure.
    // A dry run converts nothing: the prepared target is its outcome, as a whole path.
    // Safe to call from several threads at once for different entries.
    Outcome ConvertPrepared(FileEntry& entry, int batchPosition, IProgressSink& progress) const;

    // Why a run must not start: the WMA runtime is missing, or the user went to fetch the
    // SoundFont.
    enum class RunStop { kNone, kWmaRuntime, kSoundFont };
    // The run preconditions, stated once for every front end: WMA output needs its runtime
    // (CheckWmaRuntime; not for a dry run, which encodes nothing), MIDI input the SoundFont
    // (CheckSoundFont). Asked before any file is touched.
    RunStop CheckRun(const std::vector<FileEntry*>& entries);
    // The file's precondition, checked before its target is prepared: MIDI input without the
    // SoundFont fails at once. Empty when the file may go on.
    std::optional<Outcome> CheckFile(const FileEntry& entry) const;

    // Run precondition for MIDI input: when an entry is MIDI and no default SoundFont is
    // installed, installs the one beside the program or asks the user. False when the run must
    // not start; true lets it go on (MIDI entries then fail while the flag stays 0).
    bool CheckSoundFont(const std::vector<FileEntry*>& entries);
    // Run precondition for WMA output: the WMA runtime must load (EnsureWmaRuntime). False when
    // the run must not start.
    bool CheckWmaRuntime();

    // Under the update rule: whether the source's output is up to date, from stat and the output
    // folder's index alone (the source is not opened). PrepareTarget decides the same.
    bool UpToDate(const std::string& source);

    // The end of a batch: each output folder's index (update rule) is rewritten whole.
    void EndBatch();
    // The indexes the run read or wrote (update rule), by output folder.
    std::vector<CMirrorIndex*> Indexes() const;

    // The end of a run that was not cancelled: the file manager shows the first output, when
    // the settings ask for it.
    void ShowFirstOutput(const std::vector<FileEntry*>& entries);

    // Nonzero once the default SoundFont is installed; MIDI input needs it.
    int defaultSoundFont = 0;
    // The WMA format list the runtime check fills and WMA conversions pick from; a front end
    // that keeps its own points this at it.
    WmaFormatList* wmaFormats = &m_wmaFormats;
    // Nothing is created or written: PrepareTarget only predicts (no folder is created and no
    // file probed by creating it), and ConvertPrepared converts nothing.
    bool dryRun = false;
    // Each output is decoded and compared with what was encoded before it takes the target's
    // name; one that differs ends kStatusVerifyFailure and is removed.
    bool verify = false;

private:
    // What PrepareTarget decided for an entry that ConvertPrepared needs.
    struct Plan {
        std::string numberingBase;  // before "_N.ext"
        bool replaceOurs = false;   // the target is a stale output of this source
        CMirrorIndex* index = nullptr;
        std::vector<MirrorRecord> earlier;  // the source's records under other names
    };
    CMirrorIndex& IndexFor(const std::string& folder);
    // The output of `source` in `index` that is what these settings would make now.
    std::optional<std::string> UpToDateIn(const CMirrorIndex& index, const std::string& source,
                                          const std::optional<FileStamp>& sourceStamp,
                                          const std::string& settingsKey) const;
    std::string SettingsKey(const FileEntry& entry) const;
    std::optional<Plan> TakePlan(const FileEntry& entry) const;
    void Record(const FileEntry& entry, const Plan& plan, const std::string& target,
                const FileStamp& sourceStamp) const;

    const Settings& m_settings;
    IShell& m_shell;
    const SourceMakers& m_sources;
    bool IsBatchInput(const std::string& path) const;

    RoutineLookup m_lookup;
    FileIdentities m_batchInputs;
    WmaFormatList m_wmaFormats;
    std::string m_settingsHash;
    mutable std::mutex m_planMu;  // guards what follows
    mutable std::map<const FileEntry*, Plan> m_plans;
    std::map<std::string, std::unique_ptr<CMirrorIndex>> m_indexes;
};

}  // namespace brevimo
