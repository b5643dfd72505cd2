// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The list of files to convert, without its window: adding files and folders (extension filter,
// symbolic links, duplicates), the facts of each entry as the list's cells show them, and the
// summary of files that failed to load. The window and the CLI both fill their lists with it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "convert/driver/FileEntry.h"
#include "settings/Settings.h"
#include "sources/SourceFactory.h"

namespace brevimo {

enum class AddResult { kFailed, kDuplicate, kAdded };

// What opening one file for the list found out, before the list decides whether it takes it.
// A CUE sheet stands for its tracks: each comes as one ProbedFile of `tracks`, keyed by its
// file and track number.
struct ProbedFile {
    std::string key;                   // SameFileKey; empty for anything but a regular file
    std::unique_ptr<FileEntry> entry;  // null when no source opened it
    bool sheet = false;
    std::string error;  // why a sheet could not be read
    std::string name;   // a track's row name, for the failure summary
    std::vector<ProbedFile> tracks;
};

// Whether the path names a CUE sheet (by its extension).
bool IsCueSheetPath(const std::string& path);

class CFileList {
public:
    explicit CFileList(const SourceMakers& sources = DefaultSourceMakers());

    // Opens the file for its facts and appends an entry; a file already listed (by any name of
    // it) is skipped. Anything but a regular file, or a link to one, fails without being opened.
    AddResult AddFile(const std::string& path);
    // Adds paths in order, collecting the ones that fail into the failure summary.
    void AddFiles(const std::vector<std::string>& paths);

    // AddFile in two steps, so that the opening can run on other threads: Probe touches nothing
    // of the list and may run on any thread; AddProbed takes its result (in the order the paths
    // are to be listed), skipping a file already listed and counting a failure as AddFiles does.
    ProbedFile Probe(const std::string& path) const;
    AddResult AddProbed(const std::string& path, ProbedFile probed);

    // When set and true for a path, the file is listed without being opened, its facts zero: a
    // run that will not convert it (an up-to-date output) need not read it.
    std::function<bool(const std::string& path)> unopened;

    void Remove(size_t index);
    // Removes every entry in `gone` in one pass.
    void RemoveEntries(const std::unordered_set<const FileEntry*>& gone);
    void Clear();

    size_t Count() const { return m_entries.size(); }
    FileEntry& Entry(size_t index) { return *m_entries[index]; }
    std::vector<FileEntry*> Entries();

    int FailedCount() const { return m_failedCount; }
    // Every path AddFiles could not add since the last TakeFailureMessage, in order.
    const std::vector<std::string>& FailedPaths() const { return m_failedPaths; }
    // "Failed to load the following files.\n\n..." or empty when nothing failed; resets the count.
    std::string TakeFailureMessage();

private:
    std::string Key(const std::string& path) const;
    std::unique_ptr<FileEntry> OpenEntry(const std::string& path) const;
    void ProbeSheet(const std::string& path, ProbedFile& probed) const;
    AddResult Insert(std::string key, std::unique_ptr<FileEntry> entry);
    void NoteFailure(const std::string& path, const std::string& why = {});

    const SourceMakers& m_sources;
    std::vector<std::unique_ptr<FileEntry>> m_entries;
    std::vector<std::string> m_keys;           // parallel to m_entries
    std::unordered_set<std::string> m_listed;  // the same keys, for a quick duplicate test
    std::string m_failureText;
    std::vector<std::string> m_failedPaths;
    int m_failedCount = 0;
};

// What makes two paths "the same file" for the list: the inode, or the canonical path when
// there is nothing to stat.
std::string SameFileKey(const std::string& path);

// Add Folder and drag-and-drop: a file is taken when the filter is off, when its extension is
// in the filter list, or when it is a symbolic link whose target passes the same test (the
// target's path is then what is added). Returns the path to add, or empty to reject.
std::string AcceptPath(const std::string& path, const Settings& settings);

// Every acceptable entry below `folder`: the folder's own entries first, then each subfolder's,
// depth first, names in byte order. Links to folders are followed; a folder reached again (a
// link loop, two links to one folder) is skipped. With CueSheetsOnAddFolder, a CUE sheet that
// reads stands in for the audio files beside it that it names; without it, sheets are skipped.
std::vector<std::string> CollectFolder(const std::string& folder, const Settings& settings);

// Cell texts of the list's columns.
std::string DurationText(uint32_t seconds);
std::string BitrateText(int kbps);
std::string FrequencyText(int hz);
std::string ChannelsText(const FileEntry& entry);

}  // namespace brevimo
