// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reports that survive retries: --report writes a run's JSON Lines to a file that appears whole
// once the run has a result (an earlier report of that name stays until then), and
// --merge-reports puts the reports of many shares and attempts together.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace brevimo {

class ReportFile {
public:
    ReportFile() = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    ~ReportFile();  // an uncommitted report is removed

    // Starts the hidden temporary beside `path`; false with the reason.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_file != nullptr; }
    void Add(const std::string& line);  // one JSON object, without its newline
    // Synced and renamed over `path`; false with the reason.
    bool Commit(std::string& error);

private:
    std::string m_path, m_temporary;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};

// This machine's name, as reports give it.
std::string HostName();
// Now in UTC as 2026-01-31T12:00:00.000Z: reports of later attempts sort after earlier ones.
std::string UtcNow();

// Merges the JSON Lines `reports` onto stdout: per input the record of the latest attempt (by
// its summary's start time), then one object of type "merge". `listed` (absolute paths) is the
// whole input list when the caller has it; inputs of it without a record, and shares without a
// report, are named on stderr. Returns the exit status: 0 every input accounted for and none
// failed, 1 otherwise, 2 when a report cannot be read.
int MergeReports(const std::vector<std::string>& reports, const std::vector<std::string>& listed,
                 bool haveList);

}  // namespace brevimo
