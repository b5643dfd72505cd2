// Runs a batch: for each file, in list order, builds and proves its target, calls the routine of
// the chosen output format, and writes the outcome into the file's Status cell. This folder is
// the top of the engine: the file list, the driver and its parallel scheduler, target naming,
// PCM conditioning, the routines and the one output-format table, and the progress and shell
// interfaces through which the front ends take part.
#pragma once

#include <sys/types.h>

#include <compare>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Outcome.h"
#include "convert/FileEntry.h"
#include "convert/ProgressSink.h"
#include "convert/Routine.h"
#include "convert/Shell.h"
#include "settings/Settings.h"
#include "writers/WmaFormats.h"

namespace brevimo {

inline constexpr const char* kStatusConverting = "Converting...";
inline constexpr const char* kStatusFailure = "Conversion Failure";
inline constexpr const char* kStatusCancelled = "Cancelled";
inline constexpr const char* kStatusNoSoundFont = "Failure. Requires file \"ct4mgm.sf2\".";
inline constexpr const char* kSoundFontQuestion =
    "Dear user, to decode MIDI file, file \"ct4mgm.sf2\" is required.\nUnfortunately, the file "
    "isn't available on your computer.\n\nDo you want to download the file from our website for "
    "free now?\n\nOnce download completes, please copy the file to folder:\n\"%s\"\nAnd then "
    "convert your MIDI file again. Thank you.";
// Where a free General MIDI SoundFont can be had.
inline constexpr const char* kSoundFontDownloadUrl =
    "https://packages.debian.org/stable/timgm6mb-soundfont";
inline constexpr const char* kWmaRuntimeQuestion =
    "Dear user, WMA file requires Windows Media Format 9 Series Runtime.\nUnfortunately, the "
    "component isn't available on your computer.\n\nDo you want to download and install it now?";
// The README's "WMA output" section: which codec library build WMA output needs.
inline constexpr const char* kWmaRuntimeDownloadUrl =
    "https://www.brevimo.example.org/README.html#wma-output";
inline constexpr const char* kStatusSkipped = "Target exists and skipped";
inline constexpr const char* kStatusVerifyFailure = "Verification Failure";
inline constexpr const char* kStatusSameAsSource =
    "Target file name is same as original file that can't be overwritten. Please output files to "
    "a custom folder.";

// The named temporary file beside `target`, used where the folder's file system cannot hold an
// unnamed one: it replaces the target on success only, so a failed or cancelled conversion never
// costs the user an existing file. Hidden, unique to the process (attempt > 0 gives further names
// when one is taken), and short enough for the file system whenever the target's own name is.
std::string TemporaryTargetFor(const std::string& target, int attempt = 0);

// Set in the environment (to anything), BREVIMO_NAMED_TEMPORARIES makes the driver write through
// named temporaries even where the file system offers unnamed ones.
inline constexpr const char* kNamedTemporariesVariable = "BREVIMO_NAMED_TEMPORARIES";

// A file by device and inode: what stays the same file under any of its names.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
using FileIdentities = std::set<FileIdentity>;

// What a name TemporaryTargetFor made tells: the host and pid of its writer. A name of any
// other shape (every name a user gives a file) gives pid 0.
struct TemporaryName {
    std::string host;
    pid_t pid = 0;
};
TemporaryName ParseTemporaryName(const std::string& name);
// This machine as TemporaryTargetFor names it.
const std::string& ThisHostTag();

// Removes this user's named temporaries left in `folder` on this host by processes that no longer
// run (a crash or a kill during a conversion); never a file of `keep`, never another host's.
// Returns how many went.
int RemoveStaleTemporaries(const std::string& folder, const FileIdentities& keep = {});

// The progress window's batch line: "Converting 2 of 5 file(s) to MP3...".
std::string BatchLine(int position, int files, const std::string& formatName);

// True at once when the WMA runtime is loaded and `formats` is filled; otherwise loads it and
// fills `formats`. When it cannot be loaded, asks whether to download it (opening the download
// location on Yes) and returns false.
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

    // One batch over `entries`; rows[i] is the list row of entries[i]. False when a run
    // precondition ended the run before any file was touched.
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
    // Safe to call from several threads at once for different entries.
    Outcome ConvertPrepared(FileEntry& entry, int batchPosition, IProgressSink& progress) const;

    // Run precondition for MIDI input: when an entry is MIDI and no default SoundFont is
    // installed, installs the one beside the program or asks the user. False when the run must
    // not start; true lets it go on (MIDI entries then fail while the flag stays 0).
    bool CheckSoundFont(const std::vector<FileEntry*>& entries);
    // Run precondition for WMA output: the WMA runtime must load (EnsureWmaRuntime). False when
    // the run must not start.
    bool CheckWmaRuntime();

    // The end of a run that was not cancelled: the file manager shows the first output, when
    // the settings ask for it.
    void ShowFirstOutput(const std::vector<FileEntry*>& entries);

    int BatchPosition() const { return m_batchPosition; }
    // Nonzero once the default SoundFont is installed; MIDI input needs it.
    int defaultSoundFont = 0;
    // The WMA format list the runtime check fills and WMA conversions pick from; a front end
    // that keeps its own points this at it.
    WmaFormatList* wmaFormats = &m_wmaFormats;
    // PrepareTarget only predicts: no folder is created and no file probed by creating it.
    bool dryRun = false;
    // Each output is decoded and compared with what was encoded before it takes the target's
    // name; one that differs ends kStatusVerifyFailure and is removed.
    bool verify = false;

private:
    const Settings& m_settings;
    IShell& m_shell;
    const SourceMakers& m_sources;
    bool IsBatchInput(const std::string& path) const;

    RoutineLookup m_lookup;
    int m_batchPosition = 1;
    FileIdentities m_batchInputs;
    WmaFormatList m_wmaFormats;
};

}  // namespace brevimo
