// Runs a batch: for each file, in list order, builds and proves its target, calls the routine of
// the chosen output format, and writes the outcome into the file's Status cell.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/Shell.h"
#include "convert/FileEntry.h"
#include "convert/ProgressSink.h"
#include "convert/Routine.h"
#include "settings/Settings.h"

namespace brevimo {

inline constexpr const char* kStatusConverting = "Converting...";
inline constexpr const char* kStatusFailure = "Conversion Failure";
inline constexpr const char* kStatusCancelled = "Cancelled";
inline constexpr const char* kStatusNoSoundFont = "Failure. Requires file \"ct4mgm.sf2\".";
inline constexpr const char* kStatusSkipped = "Target exists and skipped";
inline constexpr const char* kStatusSameAsSource =
    "Target file name is same as original file that can't be overwritten. Please output files to "
    "a custom folder.";

// The temporary file a routine writes beside `target`; it replaces the target on success only,
// so a failed or cancelled conversion never costs the user an existing file.
std::string TemporaryTargetFor(const std::string& target);

class CConversionDriver {
public:
    // Finds the routine of an output format code; empty when the build has none.
    using RoutineLookup = std::function<ConvertRoutine(int code)>;
    // Tells whether a candidate target name is taken (a file or folder on disk by default).
    using ExistsTest = std::function<bool(const std::string& path)>;

    CConversionDriver(const Settings& settings, IShell& shell,
                      const SourceMakers& sources = DefaultSourceMakers());

    void SetRoutineLookup(RoutineLookup lookup) { m_lookup = std::move(lookup); }

    // One batch over `entries`; rows[i] is the list row of entries[i].
    void ConvertFiles(const std::vector<FileEntry*>& entries, const std::vector<int>& rows,
                      IProgressSink& progress, IStatusView& view);

    // Builds and proves the target of `entry`: on success stores it as the entry's output path;
    // on failure returns false with the status text in `message`.
    bool PrepareTarget(FileEntry& entry, std::string& message, const ExistsTest& exists = {});

    // Converts one prepared entry (entry.outputPath holds its target) and returns its status:
    // the output's file name, or the failure text. Clears the output path on failure. Safe to
    // call from several threads at once for different entries.
    std::string ConvertPrepared(FileEntry& entry, int batchPosition, IProgressSink& progress) const;

    int BatchPosition() const { return m_batchPosition; }
    // Nonzero once the default SoundFont is installed; MIDI input needs it.
    int defaultSoundFont = 0;

private:
    const Settings& m_settings;
    IShell& m_shell;
    const SourceMakers& m_sources;
    RoutineLookup m_lookup;
    int m_batchPosition = 1;
};

}  // namespace brevimo
