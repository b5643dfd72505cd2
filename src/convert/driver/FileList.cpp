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

// The list keeps `sources` by reference, so the makers passed in must outlive the list.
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
    // Without a stat (the file is gone or unreachable), weakly_canonical resolves the part of the
    // path that exists and normalizes the rest; if even that fails, the path as given is the key.
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

bool IsCueSheetPath(const std::string& path) {
    // The lowercased extension is compared, so "Album.CUE" counts as a sheet.
    return ToLowerAscii(ExtensionOf(path)) == ".cue";
}

AddResult CFileList::AddFile(const std::string& path) {
    // Only regular files are opened: opening a pipe waits for a writer for ever, and a device
    // or socket is no audio file either.
    struct stat st;
    // stat follows links, so a link to a regular file passes and a link to a pipe does not.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return AddResult::kFailed;
    // A sheet takes the two-step path so that each of its tracks becomes a row; duplicates are
    // then tested per track, not for the sheet.
    if (IsCueSheetPath(path)) return AddProbed(path, Probe(path));

    std::string key = Key(path);
    // This early test spares opening a file that is already listed; Insert tests again for callers
    // that come through AddProbed.
    if (m_listed.count(key)) return AddResult::kDuplicate;
    return Insert(std::move(key), OpenEntry(path));
}

std::unique_ptr<FileEntry> CFileList::OpenEntry(const std::string& path) const {
    // An unopened entry keeps the FileEntry defaults (channels 0, channelMode 4, no duration), and
    // its type comes from the name alone.
    if (unopened && unopened(path)) {
        auto entry = std::make_unique<FileEntry>();
        entry->path = path;
        entry->typeCode = GetInputTypeCodeOfName(path);
        return entry;
    }
    const int code = GetInputTypeCode(path);
    std::unique_ptr<CAudioSource> source = OpenAudioSource(path, code, 0, false, m_sources);
    // A null entry reaches Insert, which reports it as kFailed.
    if (!source) return nullptr;

    auto entry = std::make_unique<FileEntry>();
    entry->path = path;
    entry->typeCode = code;
    entry->durationSeconds = static_cast<uint32_t>(std::max(0, source->GetDuration()));
    entry->sampleRate = source->GetSampleRate();
    entry->bitrateKbps = source->GetBitrate();
    // MP3 fills only channelMode and others only channels; ChannelsText chooses by typeCode, so
    // the field left at its default is never shown.
    if (code == kInputMp3)
        entry->channelMode = source->GetChannelMode();
    else
        entry->channels = source->GetChannels();
    source->Close();
    return entry;
}

namespace {

bool ReadCueSheet(const std::string& path, CueSheet& sheet, std::string* error) {
    std::string bytes;
    // A size that cannot be read is reported like an oversized one, and the file is never opened.
    if (const auto size = FileSize(path); !size || *size > kMaxCueSheetBytes) {
        *error = "too big for a CUE sheet";
        return false;
    }
    // The "e" mode is the glibc flag for close-on-exec.
    std::FILE* f = std::fopen(path.c_str(), "rbe");
    if (!f) {
        *error = "cannot be read";
        return false;
    }
    char buffer[65536];
    // The loop ends on the first short-to-zero read, so a read error mid-file hands the parser
    // only what arrived.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return ParseCueSheet(bytes, sheet, error);
}

// The folder part of a path, with its separator.
std::string FolderOf(const std::string& path) {
    // Keeps everything before the file name, e.g. "/m/a.cue" gives "/m/".
    return path.substr(0, path.size() - FileNameOf(path).size());
}

// Where a file a sheet names is: beside the sheet unless the name is absolute.
std::string SheetFilePath(const std::string& sheetPath, const std::string& named) {
    // Only a name starting with '/' is absolute; sheet "/m/a.cue" naming "x.flac" gives
    // "/m/x.flac".
    return !named.empty() && named[0] == '/' ? named : FolderOf(sheetPath) + named;
}

}  // namespace

void CFileList::ProbeSheet(const std::string& path, ProbedFile& probed) const {
    // Set even when reading fails, so AddProbed reports the sheet with its error instead of as a
    // plain file.
    probed.sheet = true;
    CueSheet sheet;
    if (!ReadCueSheet(path, sheet, &probed.error)) return;
    // Each file is opened once, however many tracks it holds.
    std::vector<std::unique_ptr<FileEntry>> files(sheet.files.size());
    // A separate flag is needed because a file that failed to open leaves a null entry; the flag
    // stops it being opened again for each later track.
    std::vector<bool> opened(sheet.files.size());
    for (size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& t = sheet.tracks[i];
        const std::string audio = SheetFilePath(path, sheet.files[t.file]);
        ProbedFile track;
        track.name = audio + "#" + std::to_string(t.number);
        struct stat st;
        // A track whose audio is missing or not a regular file keeps an empty key, which AddProbed
        // counts as a failure under the track's name.
        if (::stat(audio.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (!opened[t.file]) files[t.file] = OpenEntry(audio);
            opened[t.file] = true;
            // The key joins the audio file's identity with the track number, so two sheets naming
            // the same audio give duplicate rows, not two.
            track.key = Key(audio) + "#" + std::to_string(t.number);
            if (const auto& whole = files[t.file]) {
                // The track starts from a copy of the whole file's facts; only the duration is
                // then made its own.
                track.entry = std::make_unique<FileEntry>(*whole);
                CueCut cut{path, t.number, CueTrackSpan(sheet, i), CueTrackTags(sheet, i)};
                // The row shows the track's own length where the sheet tells it.
                if (cut.span.end >= 0)
                    track.entry->durationSeconds =
                        static_cast<uint32_t>((cut.span.end - cut.span.start) / kCdFramesPerSecond);
                else
                    track.entry->durationSeconds = static_cast<uint32_t>(
                        std::max<int64_t>(
                            int64_t{track.entry->durationSeconds} * kCdFramesPerSecond -
                                cut.span.start,
                            0) /
                        kCdFramesPerSecond);
                track.entry->cue = std::move(cut);
            }
        }
        probed.tracks.push_back(std::move(track));
    }
}

AddResult CFileList::Insert(std::string key, std::unique_ptr<FileEntry> entry) {
    // The duplicate test comes first, so a file already listed reports kDuplicate even when this
    // probe failed to open it.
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
    // A non-regular path returns an empty key, which AddProbed turns into a failure.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return probed;
    probed.key = Key(path);
    if (IsCueSheetPath(path))
        ProbeSheet(path, probed);
    else
        probed.entry = OpenEntry(path);
    return probed;
}

AddResult CFileList::AddProbed(const std::string& path, ProbedFile probed) {
    if (probed.sheet && probed.error.empty()) {
        // Each track is a row of its own, taken or failed on its own.
        AddResult result = AddResult::kDuplicate;
        for (ProbedFile& track : probed.tracks) {
            const AddResult one = track.key.empty()
                                      ? AddResult::kFailed
                                      : Insert(std::move(track.key), std::move(track.entry));
            if (one == AddResult::kFailed) NoteFailure(track.name);
            if (one == AddResult::kAdded || result == AddResult::kDuplicate) result = one;
        }
        return result;
    }
    // A sheet that stat accepted but could not be read fails as a whole, with its read error in
    // the summary.
    if (probed.sheet && !probed.key.empty()) {
        NoteFailure(path, probed.error);
        return AddResult::kFailed;
    }
    const AddResult result = probed.key.empty()
                                 ? AddResult::kFailed
                                 : Insert(std::move(probed.key), std::move(probed.entry));
    if (result == AddResult::kFailed) NoteFailure(path);
    return result;
}

void CFileList::AddFiles(const std::vector<std::string>& paths) {
    // Non-sheet failures are noted here, since AddFile notes nothing itself.
    for (const std::string& path : paths) {
        // A sheet notes its own failures, row by row.
        if (IsCueSheetPath(path))
            AddProbed(path, Probe(path));
        else if (AddFile(path) == AddResult::kFailed)
            NoteFailure(path);
    }
}

void CFileList::NoteFailure(const std::string& path, const std::string& why) {
    // Every failure is counted and its path kept, but the text lists only the first ten; the
    // eleventh adds one "<more files>..." line and later ones add nothing.
    ++m_failedCount;
    m_failedPaths.push_back(path);
    if (m_failedCount <= 10)
        m_failureText += path + (why.empty() ? "" : " (" + why + ")") + "\n";
    else if (m_failedCount == 11)
        m_failureText += "<more files>...\n";
}

void CFileList::Remove(size_t index) {
    if (index >= m_entries.size()) return;
    // Dropping the key lets the same file be added again later; an index out of range is ignored.
    m_listed.erase(m_keys[index]);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(index));
}

void CFileList::RemoveEntries(const std::unordered_set<const FileEntry*>& gone) {
    size_t kept = 0;
    // Compacts in place in one pass, keeping the order of the entries that stay and keeping m_keys
    // parallel.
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

// The failure summary is left as it is; TakeFailureMessage is what resets it.
void CFileList::Clear() {
    m_entries.clear();
    m_keys.clear();
    m_listed.clear();
}

std::vector<FileEntry*> CFileList::Entries() {
    std::vector<FileEntry*> out;
    // The pointers stay valid while their entries remain listed, since each entry lives in its own
    // unique_ptr and does not move when the vector grows.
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
    // The extension is tested without its dot and lowercased, so "Song.MP3" matches a filter entry
    // "mp3". A link whose own name passes is returned as is, not its target.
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
        // A relative link target is read from the link's folder, then normalized lexically,
        // without touching the disk.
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
    // stat follows links, so device and inode name the real folder; a second arrival, by any path,
    // returns at once.
    if (::stat(folder.c_str(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) return;
    std::error_code ec;
    std::vector<fs::path> files, folders;
    // An error while listing ends this folder's listing quietly with what was read so far.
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
    // Sorting makes the result independent of the order the folder lists its entries in.
    std::sort(folders.begin(), folders.end());
    // A sheet that reads stands for the files beside it that it names: they are listed as its
    // tracks, in the sheet's place, and not again as themselves.
    std::set<std::string> named;
    std::set<std::string> sheets;
    // `named` holds only what this folder's sheets name, normalized so that "./x.flac" and
    // "x.flac" match.
    if (settings.CueSheetsOnAddFolder) {
        for (const auto& f : files) {
            CueSheet sheet;
            std::string error;
            if (!IsCueSheetPath(f.string()) || !ReadCueSheet(f.string(), sheet, &error)) continue;
            sheets.insert(f.string());
            for (const std::string& name : sheet.files)
                named.insert(fs::path(SheetFilePath(f.string(), name)).lexically_normal().string());
        }
    }
    for (const auto& f : files) {
        if (sheets.count(f.string())) {
            // The sheet itself is listed in its place without passing the extension filter.
            out.push_back(f.string());
            continue;
        }
        if (named.count(f.lexically_normal().string())) continue;
        // Without the setting a folder's sheets are not its music.
        if (!settings.CueSheetsOnAddFolder && IsCueSheetPath(f.string())) continue;
        std::string accepted = AcceptPath(f.string(), settings);
        if (!accepted.empty()) out.push_back(accepted);
    }
    // Recursion stops 256 levels below the starting folder.
    if (depth < 256)
        for (const auto& sub : folders) CollectInto(sub, settings, out, visited, depth + 1);
}

}  // namespace

std::vector<std::string> CollectFolder(const std::string& folder, const Settings& settings) {
    std::vector<std::string> out;
    // Each call starts with a fresh visited set, so separate calls may collect the same folder.
    std::set<FolderId> visited;
    CollectInto(fs::path(folder), settings, out, visited, 0);
    return out;
}

std::string NamingSource(const FileEntry& entry) {
    if (!entry.cue) return entry.path;
    char number[16];
    // Track 7 titled "A/B" beside "/m/disc.flac" gives "/m/07 - A-B.cue"; the ".cue" ending is
    // taken off like any extension when the name is taken apart.
    std::snprintf(number, sizeof number, "%02d", entry.cue->track);
    std::string name = number;
    if (!entry.cue->tags.title.empty()) name += " - " + entry.cue->tags.title;
    // A title is no path: its separators would make folders.
    for (char& c : name)
        if (c == '/') c = '-';
    const std::string folder =
        entry.path.substr(0, entry.path.size() - FileNameOf(entry.path).size());
    return folder + name + ".cue";
}

std::string DurationText(uint32_t seconds) {
    // Zero means unknown and shows an empty cell. 3725 gives "1:02:05" and 125 gives "02:05".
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
    // A zero rate shows an empty cell, as in FrequencyText.
    return kbps ? std::to_string(kbps) + " kbps" : std::string();
}

std::string FrequencyText(int hz) {
    return hz ? std::to_string(hz) + " Hz" : std::string();
}

std::string ChannelsText(const FileEntry& entry) {
    if (entry.typeCode == kInputMp3) {
        static const char* const kModes[] = {"Stereo", "J-Stereo", "Dual Channel", "Mono"};
        // Only modes 0 to 3 have a name; the default 4 of an unopened entry shows nothing.
        return entry.channelMode >= 0 && entry.channelMode <= 3 ? kModes[entry.channelMode] : "";
    }
    switch (entry.channels) {
        case 0:
        // Zero channels, as on an unopened entry, shows as "Mono".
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
