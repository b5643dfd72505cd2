// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/driver/FileList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

#include "base/PathUtils.h"

namespace brevimo {

namespace fs = std::filesystem;

CFileList::CFileList(const SourceMakers& sources) : m_sources(sources) {}

std::string CFileList::Key(const std::string& path) const {
    return SameFileKey(path);
}

std::string SameFileKey(const std::string& path) {
    // "The same file": letter case matters here; links, ./.. and hard links do not. The inode
    // covers all of them; the canonical path stands in only when there is nothing to stat.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return "inode:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

AddResult CFileList::AddFile(const std::string& path) {
    // Only regular files are opened: opening a pipe waits for a writer for ever, and a device
    // or socket is no audio file either.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return AddResult::kFailed;

    std::string key = Key(path);
    if (m_listed.count(key)) return AddResult::kDuplicate;
    return Insert(std::move(key), OpenEntry(path));
}

std::unique_ptr<FileEntry> CFileList::OpenEntry(const std::string& path) const {
    if (unopened && unopened(path)) {
        auto entry = std::make_unique<FileEntry>();
        entry->path = path;
        entry->typeCode = GetInputTypeCodeOfName(path);
        return entry;
    }
    const int code = GetInputTypeCode(path);
    std::unique_ptr<CAudioSource> source = OpenAudioSource(path, code, 0, false, m_sources);
    if (!source) return nullptr;

    auto entry = std::make_unique<FileEntry>();
    entry->path = path;
    entry->typeCode = code;
    entry->durationSeconds = static_cast<uint32_t>(std::max(0, source->GetDuration()));
    entry->sampleRate = source->GetSampleRate();
    entry->bitrateKbps = source->GetBitrate();
    if (code == kInputMp3)
        entry->channelMode = source->GetChannelMode();
    else
        entry->channels = source->GetChannels();
    source->Close();
    return entry;
}

AddResult CFileList::Insert(std::string key, std::unique_ptr<FileEntry> entry) {
    if (m_listed.count(key)) return AddResult::kDuplicate;
    if (!entry) return AddResult::kFailed;
    m_entries.push_back(std::move(entry));
    m_listed.insert(key);
    m_keys.push_back(std::move(key));
    return AddResult::kAdded;
}

ProbedFile CFileList::Probe(const std::string& path) const {
    ProbedFile probed;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return probed;
    probed.key = Key(path);
    probed.entry = OpenEntry(path);
    return probed;
}

AddResult CFileList::AddProbed(const std::string& path, ProbedFile probed) {
    const AddResult result = probed.key.empty()
                                 ? AddResult::kFailed
                                 : Insert(std::move(probed.key), std::move(probed.entry));
    if (result == AddResult::kFailed) NoteFailure(path);
    return result;
}

void CFileList::AddFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (AddFile(path) == AddResult::kFailed) NoteFailure(path);
}

void CFileList::NoteFailure(const std::string& path) {
    ++m_failedCount;
    m_failedPaths.push_back(path);
    if (m_failedCount <= 10)
        m_failureText += path + "\n";
    else if (m_failedCount == 11)
        m_failureText += "<more files>...\n";
}

void CFileList::Remove(size_t index) {
    if (index >= m_entries.size()) return;
    m_listed.erase(m_keys[index]);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(index));
}

void CFileList::RemoveEntries(const std::unordered_set<const FileEntry*>& gone) {
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (gone.count(m_entries[i].get())) {
            m_listed.erase(m_keys[i]);
            continue;
        }
        if (kept != i) {
            m_entries[kept] = std::move(m_entries[i]);
            m_keys[kept] = std::move(m_keys[i]);
        }
        ++kept;
    }
    m_entries.resize(kept);
    m_keys.resize(kept);
}

void CFileList::Clear() {
    m_entries.clear();
    m_keys.clear();
    m_listed.clear();
}

std::vector<FileEntry*> CFileList::Entries() {
    std::vector<FileEntry*> out;
    for (auto& e : m_entries) out.push_back(e.get());
    return out;
}

std::string CFileList::TakeFailureMessage() {
    std::string message;
    if (!m_failureText.empty()) message = "Failed to load the following files.\n\n" + m_failureText;
    m_failureText.clear();
    m_failedPaths.clear();
    m_failedCount = 0;
    return message;
}

std::string AcceptPath(const std::string& path, const Settings& settings) {
    if (!settings.EnableExtFilter) return path;
    std::string current = path;
    // A chain of links is followed a bounded number of times.
    for (int hops = 0; hops < 40; ++hops) {
        std::string ext = ToLowerAscii(ExtensionOf(current));
        if (!ext.empty()) ext.erase(0, 1);
        const auto& filter = settings.extFilter;
        if (std::find(filter.begin(), filter.end(), ext) != filter.end()) return current;
        std::error_code ec;
        if (!fs::is_symlink(current, ec)) return {};
        fs::path target = fs::read_symlink(current, ec);
        if (ec) return {};
        if (target.is_relative()) target = fs::path(current).parent_path() / target;
        current = target.lexically_normal().string();
    }
    return {};
}

namespace {

using FolderId = std::pair<dev_t, ino_t>;

void CollectInto(const fs::path& folder, const Settings& settings, std::vector<std::string>& out,
                 std::set<FolderId>& visited, int depth) {
    // A folder reached twice (through a link to it, or a link loop) is collected once.
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) return;
    std::error_code ec;
    std::vector<fs::path> files, folders;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Links are followed: one to a folder is a subfolder. Anything else that is no folder
        // (a file, a pipe, a link leading nowhere) goes to the list, which takes regular files
        // only and reports the rest.
        std::error_code sec;
        if (it->is_directory(sec))
            folders.push_back(it->path());
        else
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& f : files) {
        std::string accepted = AcceptPath(f.string(), settings);
        if (!accepted.empty()) out.push_back(accepted);
    }
    if (depth < 256)
        for (const auto& sub : folders) CollectInto(sub, settings, out, visited, depth + 1);
}

}  // namespace

std::vector<std::string> CollectFolder(const std::string& folder, const Settings& settings) {
    std::vector<std::string> out;
    std::set<FolderId> visited;
    CollectInto(fs::path(folder), settings, out, visited, 0);
    return out;
}

std::string DurationText(uint32_t seconds) {
    if (seconds == 0) return {};
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%02u:%02u", seconds / 60, seconds % 60);
    return text;
}

std::string BitrateText(int kbps) {
    return kbps ? std::to_string(kbps) + " kbps" : std::string();
}

std::string FrequencyText(int hz) {
    return hz ? std::to_string(hz) + " Hz" : std::string();
}

std::string ChannelsText(const FileEntry& entry) {
    if (entry.typeCode == kInputMp3) {
        static const char* const kModes[] = {"Stereo", "J-Stereo", "Dual Channel", "Mono"};
        return entry.channelMode >= 0 && entry.channelMode <= 3 ? kModes[entry.channelMode] : "";
    }
    switch (entry.channels) {
        case 0:
        case 1:
            return "Mono";
        case 2:
            return "Stereo";
        case 6:
            return "5.1";
        default:
            return std::to_string(entry.channels);
    }
}

}  // namespace brevimo
