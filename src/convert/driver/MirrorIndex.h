// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The record of the outputs a run made in an output folder, kept in one file in that folder's
// root: for each output, its source (path, size, modification time) and the settings it was made
// with. The update rule reads it to skip what is up to date without opening a source, and to
// tell an output of ours from a file a user put there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brevimo {

inline constexpr const char* kMirrorIndexName = ".brevimo-index";

struct FileStamp {
    int64_t size = -1;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// The size and modification time of `path` (following links); empty when it cannot be stat'ed
// or is no regular file.
std::optional<FileStamp> StampOf(const std::string& path);

struct MirrorRecord {
    std::string output;  // relative to the index's folder
    std::string source;  // as the run was given it (absolute)
    FileStamp sourceStamp;
    std::string settings;   // hash of the output-shaping settings
    FileStamp outputStamp;  // the output as placed
};

// Hex of a 64-bit FNV-1a hash of `text`.
std::string HashText(const std::string& text);

// One index file. Each record a run adds is appended at once (under a lock shared with other
// runs), so a run that is killed keeps what it placed; Compact rewrites the file from what is on
// disk (temporary + rename), merging what other runs appended meanwhile. A line that is cut
// short or damaged fails its checksum and is ignored: its output then counts as a stranger's
// file, which is never replaced.
class CMirrorIndex {
public:
    explicit CMirrorIndex(std::string folder);

    // Reads the file; a missing file is an empty index.
    void Load();
    // Reads the file again when another run has written to it since it was read.
    void Refresh();
    const std::string& Folder() const { return m_folder; }
    // `path` relative to the folder, or empty when it is not below it.
    std::string Relative(const std::string& path) const;

    std::optional<MirrorRecord> ForOutput(const std::string& relative) const;
    // The records whose source is `source`.
    std::vector<MirrorRecord> ForSource(const std::string& source) const;
    std::vector<MirrorRecord> All() const;

    // Adds (or replaces) the record of its output; false when the file could not be written.
    bool Put(const MirrorRecord& record);
    bool Erase(const std::string& relative);
    // Rewrites the file whole; false when it could not.
    bool Compact();

private:
    bool Append(const std::string& line);
    void Apply(const std::string& line);
    std::string FilePath() const;

    std::string m_folder;  // with a trailing '/'
    mutable std::mutex m_mu;
    FileStamp m_loaded;                                  // the file as last read
    std::map<std::string, MirrorRecord> m_records;       // by output
    std::multimap<std::string, std::string> m_bySource;  // source -> output
};

}  // namespace brevimo
