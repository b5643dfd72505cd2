// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/PictureRules.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <tuple>

#include "base/PathUtils.h"
#include "platform/image/Image.h"
#include "sources/AudioSource.h"
#include "sources/SourceFactory.h"
#include "tags/TagFill.h"

namespace brevimo {

namespace fs = std::filesystem;

namespace {

// The type ReadPictureFile sets on each picture it reads from an image file.
constexpr int kFrontCover = 3;

// Name before extension: a "cover" of any kind wins over "folder" (often a small picture a
// media player made) and "front".
constexpr const char* kCoverNames[] = {
    "cover.jpg",  "cover.jpeg", "cover.png",  "folder.jpg", "folder.jpeg",
    "folder.png", "front.jpg",  "front.jpeg", "front.png",
};

// Joins notes with "; " so that the first note stands alone: Join("", "x") gives "x", and
// Join("x", "y") gives "x; y".
std::string Join(const std::string& a, const std::string& b) {
    return a.empty() ? b : a + "; " + b;
}

}  // namespace

namespace {

// Returns the full path of the first kCoverNames entry that the folder holds as a regular file, or
// empty when there is none.
std::string CoverIn(const fs::path& folder) {
    std::error_code error;
    std::vector<std::string> names;  // the folder's files, in sorted order for a stable choice
    // A listing that fails partway stops here and keeps the names it already has, and an entry
    // whose type cannot be read is skipped.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
    }
    // Sorting by bytes makes the choice stable when several spellings exist, since "COVER.JPG"
    // sorts before "Cover.jpg".
    std::sort(names.begin(), names.end());
    for (const char* wanted : kCoverNames) {
        // The exact lower-case name first, then any other spelling of it.
        for (const std::string& name : names)
            if (name == wanted) return (folder / name).string();
        // A differently cased name matches only when no exact name does, and it never beats an
        // earlier kCoverNames entry: "Cover.JPG" still wins over "folder.jpg".
        for (const std::string& name : names)
            if (ToLowerAscii(name) == wanted) return (folder / name).string();
    }
    return {};
}

}  // namespace

std::string FindFolderCover(const std::string& sourcePath) {
    fs::path folder = fs::path(sourcePath).parent_path();
    // A bare file name has no parent folder, so "." stands for the current folder for both stat
    // and the listing.
    if (folder.empty()) folder = ".";
    // Every file of a folder asks the same question: the folder is listed once while it stays as
    // it is (a file added, removed or renamed in it changes its time), not once per file.
    struct stat st;
    // A folder that cannot be stat'ed gets no cover, and nothing is cached for it.
    if (::stat(folder.c_str(), &st) != 0) return {};
    using Stamp = std::tuple<dev_t, ino_t, time_t, long>;
    // Device and inode tell apart a folder replaced under the same path, and the nanoseconds catch
    // two changes within one second.
    const Stamp stamp{st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    // Shared by all callers; the lock is not held while listing, so two threads may both list one
    // folder, and the later store wins.
    static std::mutex mu;
    static std::map<std::string, std::pair<Stamp, std::string>> known;
    {
        std::lock_guard lock(mu);
        auto it = known.find(folder.string());
        if (it != known.end() && it->second.first == stamp) return it->second.second;
    }
    std::string cover = CoverIn(folder);
    std::lock_guard lock(mu);
    // Clearing the whole map keeps it at most 4096 folders; after a clear, later lookups list
    // their folders again.
    if (known.size() >= 4096) known.clear();
    known[folder.string()] = {stamp, cover};
    return cover;
}

bool ReadPictureFile(const std::string& path, TagRecord::Picture& picture, std::string& why) {
    std::error_code error;
    // The checks run in order, so a missing path is reported before its size, and a file over
    // kMaxPictureFileBytes is refused before any byte is read.
    if (!fs::is_regular_file(path, error)) {
        why = "picture file not found: " + path;
        return false;
    }
    const auto size = fs::file_size(path, error);
    if (error || size > kMaxPictureFileBytes) {
        why = error ? "picture file cannot be read: " + path
                    : "picture file is larger than " + std::to_string(kMaxPictureFileBytes >> 20) +
                          " MiB: " + path;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // The string is sized from file_size, so a file that shrinks after that call fails the read
    // instead of giving short data.
    std::string bytes(size, '\0');
    if (!in || !in.read(bytes.data(), std::streamsize(size))) {
        why = "picture file cannot be read: " + path;
        return false;
    }
    const std::string mime = image::SniffMime(bytes);
    if (mime.empty()) {
        // An empty file passes the size check and reaches this point, so its reason is kept apart
        // from that of bytes that name no image type.
        why = (bytes.empty() ? "picture file is empty: " : "picture file is no image: ") + path;
        return false;
    }
    // The reset drops any fields left in picture by an earlier use.
    picture = TagRecord::Picture{};
    picture.type = kFrontCover;
    picture.mime = mime;
    picture.data = std::move(bytes);
    return true;
}

std::vector<TagRecord::Picture> ReadOwnPictures(const std::string& path) {
    // The tag step's own reading, without the picture rules.
    const int type = GetInputTypeCode(path);
    // input only borrows this pointer, so source must outlive the FillTagRecord call below.
    const std::unique_ptr<CAudioSource> source = OpenAudioSource(path, type, 44100, false);
    TagInput input;
    input.sourcePath = path;
    input.typeCode = type;
    input.source = source.get();
    TagRecord record;
    FillTagRecord(kTagsFromSource, TagOptions{}, input, record);
    return record.pictures;
}

std::string ApplyPictureRules(TagRecord& record, const GeneralOptions& general,
                              const TagOptions& tag, int tagSourceType,
                              const std::string& sourcePath, CAudioSource* source) {
    // Collects reasons to report; only a PictureFile that cannot be read returns early, and it
    // leaves record.pictures empty.
    std::string note;
    if (tagSourceType == kTagsCustom) {
        // PictureSource 1 takes the user's file, 0 keeps the file's own pictures, and any other
        // value clears them with no folder cover.
        if (tag.PictureSource == 1) {
            record.pictures.clear();
            TagRecord::Picture picture;
            std::string why;
            // The user's own choice: no folder cover stands in for it when it cannot be read.
            if (!ReadPictureFile(tag.PictureFile, picture, why)) return why;
            record.pictures.push_back(std::move(picture));
        } else if (tag.PictureSource == 0) {
            // Pictures already in the record win, and source is asked only when there are none.
            if (record.pictures.empty() && source) {
                TagRecord own;
                if (source->GetTags(own)) record.pictures = std::move(own.pictures);
            }
        } else {
            record.pictures.clear();
            return note;
        }
    } else if (tagSourceType != kTagsFromSource) {
        record.pictures.clear();
        return note;
    }
    // A user's picture file fills the list, so only an empty own-picture list reaches the folder
    // cover; a cover that cannot be read only adds a note.
    if (record.pictures.empty() && general.FolderCoverPicture) {
        const std::string cover = FindFolderCover(sourcePath);
        TagRecord::Picture picture;
        std::string why;
        if (!cover.empty()) {
            if (ReadPictureFile(cover, picture, why))
                record.pictures.push_back(std::move(picture));
            else
                note = Join(note, why);
        }
    }
    // PictureSizeLimit counts KiB: 500 gives 512000 bytes, and a negative value becomes 0, which
    // turns shrinking off.
    const image::SizeRule rule{
        .limitBytes = size_t(std::max(general.PictureSizeLimit, 0)) * 1024,
        .maxPixels = general.PictureMaxPixels,
    };
    std::vector<TagRecord::Picture> kept;
    for (TagRecord::Picture& picture : record.pictures) {
        if (rule.limitBytes == 0 || picture.data.size() <= rule.limitBytes) {
            if (picture.mime.empty()) picture.mime = image::SniffMime(picture.data);
            kept.push_back(std::move(picture));
            continue;
        }
        // A refused shrink drops the picture and notes the reason; any other status takes the new
        // bytes and MIME type.
        image::Shrunk shrunk = image::ShrinkPictureCached(picture.data, rule);
        if (shrunk.status == image::ShrinkStatus::kRefused) {
            note = Join(note, "picture left out: " + shrunk.reason);
            continue;
        }
        picture.data = std::move(shrunk.data);
        picture.mime = shrunk.mime;
        kept.push_back(std::move(picture));
    }
    // Survivors are gathered in kept, since the moved-from pictures still sit in record.pictures
    // during the loop.
    record.pictures = std::move(kept);
    return note;
}

}  // namespace brevimo
