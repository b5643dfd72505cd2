// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Reports.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/PathUtils.h"

namespace brevimo {

namespace {

using Json = nlohmann::json;

// Parent folder of a path: "/a/b" gives "/a", "/a" gives "/" (slash at index 0 keeps one
// character), and a bare "name" gives ".".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash ? slash : 1);
}

// A JSON string literal with quotes; bytes that are not valid UTF-8 are replaced instead of
// throwing, so any file name prints on one line.
std::string Quoted(const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string HostName() {
    char host[256] = {};
    // The buffer starts zeroed and gethostname may use one byte less than it holds, so the name
    // always ends in a zero byte; a failed call or empty name falls back to "localhost".
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "localhost";
    return host;
}

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds come from the same `now` as the seconds, so the fraction belongs to the printed
    // second.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[96];
    // Fixed-width fields make string order equal time order, which MergeReports relies on when it
    // sorts attempts by their "started" text.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

// A file still open here means Commit never ran (Commit always clears m_file), so the temporary is
// dropped and any earlier report at m_path stays as it was.
ReportFile::~ReportFile() {
    if (m_file) {
        std::fclose(m_file);
        ::unlink(m_temporary.c_str());
    }
}

bool ReportFile::Open(const std::string& path, std::string& error) {
    m_path = path;
    // Hidden beside the report, so that the rename stays on one file system; the host and the
    // process keep attempts that share a folder apart.
    const std::string name = FileNameOf(path);
    // The temporary name joins the folder of `path`, a dot, the FileNameOf result, ".part-", the
    // host and the process id.
    m_temporary =
        FolderOf(path) + "/." + name + ".part-" + HostName() + "-" + std::to_string(::getpid());
    const int fd =
        ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    // errno is read before close, which could change it; the descriptor is closed here only when
    // no FILE took it over.
    if (fd < 0 || !(m_file = ::fdopen(fd, "w"))) {
        error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    return true;
}

void ReportFile::Add(const std::string& line) {
    // Writes continue after a short write, but m_failed stays set, so Commit later fails and the
    // temporary is removed.
    if (!m_file) return;
    if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() ||
        std::fputc('\n', m_file) == EOF)
        m_failed = true;
}

bool ReportFile::Commit(std::string& error) {
    if (!m_file) return false;
    // Flush and fsync before the rename: a crash then leaves either the old report or the whole
    // new one, never a partial file under `path`.
    bool ok = !m_failed && std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    // `saved` keeps the errno of the first failing step; EIO stands in when none was recorded, for
    // example when m_failed skipped the flush.
    int saved = errno;
    if (std::fclose(m_file) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    // Cleared whatever fclose returned, so the destructor neither closes again nor unlinks; the
    // unlink below covers failure instead.
    m_file = nullptr;
    if (ok && std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(m_temporary.c_str());
        error = std::strerror(saved ? saved : EIO);
        return false;
    }
    // Syncing the folder makes the rename itself durable; a failure here is ignored because the
    // report is already in place.
    const int folder = ::open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

namespace {

struct Attempt {
    std::string report;
    size_t order = 0;
    std::string started;  // empty: no summary (the run was killed), older than any that has one
    // shard stays -1 and shards 0 when the summary is missing or its "shard" is not a valid K/N.
    int shard = -1, shards = 0;
    size_t inputsShare = 0;
    std::vector<Json> files;
};

// A path field as bytes: its hex twin when the name is not UTF-8.
std::string PathBytes(const Json& o, const std::string& key) {
    if (auto hex = o.find(key + "_hex"); hex != o.end() && hex->is_string()) {
        const std::string h = hex->get<std::string>();
        std::string bytes;
        // Two hex digits per byte; a trailing odd digit is dropped.
        for (size_t i = 0; i + 1 < h.size(); i += 2)
            bytes += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
        return bytes;
    }
    auto v = o.find(key);
    return v != o.end() && v->is_string() ? v->get<std::string>() : std::string();
}

// One input of a report: a file, or one track of it.
std::string InputKey(const Json& o) {
    std::string key = PathBytes(o, "input");
    // The track is appended after a NUL as JSON text, so each track of one file counts as its own
    // input, distinct from the file itself.
    if (auto track = o.find("track"); track != o.end() && !track->is_null())
        key += std::string(1, '\0') + track->dump();
    return key;
}

bool Succeeded(const std::string& kind) {
    // Any other kind, "cancelled" included, makes the merge exit with 1.
    return kind == "converted" || kind == "skipped" || kind == "up-to-date";
}

bool ParseShard(const std::string& text, int& k, int& n) {
    // "2/8" gives k=2, n=8; "8/8" and "0/0" are rejected because k must be below n and n positive.
    return std::sscanf(text.c_str(), "%d/%d", &k, &n) == 2 && n > 0 && k >= 0 && k < n;
}

bool ReadAttempt(const std::string& report, Attempt& a) {
    std::ifstream in(report);
    if (!in) {
        std::fprintf(stderr, "brevimo-cli: cannot read report %s: %s\n", Quoted(report).c_str(),
                     std::strerror(errno));
        return false;
    }
    a.report = report;
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty()) continue;
        Json o = Json::parse(line, nullptr, false);
        if (o.is_discarded() || !o.is_object()) {
            // A report captured from stdout of a killed run may end mid-line.
            std::fprintf(stderr, "brevimo-cli: %s line %zu is no JSON object; left out\n",
                         Quoted(report).c_str(), number);
            continue;
        }
        // Only "file" and "summary" lines are used; with several summaries, the last one read sets
        // the attempt's fields.
        const std::string type = o.value("type", "");
        if (type == "file") {
            a.files.push_back(std::move(o));
        } else if (type == "summary") {
            a.started = o.value("started", "");
            a.inputsShare = o.value("inputs_share", size_t{0});
            if (!ParseShard(o.value("shard", ""), a.shard, a.shards)) a.shard = -1, a.shards = 0;
        }
    }
    return true;
}

}  // namespace

int MergeReports(const std::vector<std::string>& reports, const std::vector<std::string>& listed,
                 bool haveList) {
    std::vector<Attempt> attempts(reports.size());
    for (size_t i = 0; i < reports.size(); ++i) {
        attempts[i].order = i;
        // The first report that cannot be opened stops the merge with status 2 before anything is
        // printed.
        if (!ReadAttempt(reports[i], attempts[i])) return 2;
    }
    int shards = 0;
    for (const Attempt& a : attempts) {
        if (a.shards == 0) continue;
        // Every report with a valid shard must name the same N; reports without one are not
        // checked.
        if (shards && a.shards != shards) {
            std::fprintf(stderr,
                         "brevimo-cli: the reports split the list in %d and in %d shares; "
                         "merge the reports of one split\n",
                         shards, a.shards);
            return 2;
        }
        shards = a.shards;
    }
    // Empty "started" sorts first, so a killed run loses to any run with a summary; equal times
    // keep argument order because the sort is stable.
    std::stable_sort(attempts.begin(), attempts.end(),
                     [](const Attempt& a, const Attempt& b) { return a.started < b.started; });

    struct Winner {
        Json record;
        int shard = -1;
    };
    std::map<std::string, Winner> winners;
    // Overwritten per attempt in time order, so it ends with the share size reported by that
    // share's latest attempt.
    std::map<int, size_t> latestShareSize;  // share: its inputs by the latest attempt
    for (const Attempt& a : attempts) {
        if (a.shard >= 0) latestShareSize[a.shard] = a.inputsShare;
        for (const Json& f : a.files) {
            const std::string key = InputKey(f);
            auto it = winners.find(key);
            // A cancelled file says nothing new about an input that an earlier attempt finished.
            if (it != winners.end() && f.value("kind", "") == "cancelled") continue;
            winners[key] = Winner{f, a.shard};
        }
    }

    int status = 0;
    Json counts = Json::object();
    std::set<std::string> inputs;
    std::map<int, size_t> perShare;
    // The map orders keys by bytes, so records print in input-path order, tracks after their file.
    for (const auto& [key, w] : winners) {
        const std::string kind = w.record.value("kind", "");
        counts[kind] = counts.value(kind, 0) + 1;
        if (!Succeeded(kind)) status = 1;
        // Only the path goes in, track dropped, so it can be compared with the listed paths.
        inputs.insert(PathBytes(w.record, "input"));
        if (w.shard >= 0) ++perShare[w.shard];
        const std::string text = w.record.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::printf("%s\n", text.c_str());
    }

    Json missingShares = Json::array(), shortShares = Json::array();
    // With 4 shards, share 2 without any report is named as "2/4" missing; share 1 whose latest
    // attempt claimed 10 inputs but has 9 winners is short.
    for (int k = 0; k < shards; ++k) {
        const std::string name = std::to_string(k) + "/" + std::to_string(shards);
        if (!latestShareSize.count(k)) {
            missingShares.push_back(name);
            std::fprintf(stderr, "brevimo-cli: no report of share %s\n", name.c_str());
        } else if (perShare[k] < latestShareSize[k]) {
            shortShares.push_back(name);
            std::fprintf(stderr, "brevimo-cli: share %s: %zu of its %zu inputs have an outcome\n",
                         name.c_str(), perShare[k], latestShareSize[k]);
        }
    }
    Json unaccounted = Json::array();
    if (haveList) {
        // Duplicates in the list count once, here and in "listed" below.
        std::set<std::string> once(listed.begin(), listed.end());
        for (const std::string& path : once) {
            if (inputs.count(path)) continue;
            unaccounted.push_back(path);
            std::fprintf(stderr, "brevimo-cli: not accounted for by any share: %s\n",
                         Quoted(path).c_str());
        }
    }
    // Gaps make the status 1 even when every recorded input succeeded.
    if (!missingShares.empty() || !shortShares.empty() || !unaccounted.empty()) status = 1;

    Json merge = {{"type", "merge"},
                  {"reports", reports.size()},
                  {"inputs", winners.size()},
                  {"counts", counts},
                  {"missing_shares", missingShares},
                  {"incomplete_shares", shortShares},
                  {"exit_status", status}};
    // null when no report carried a valid shard.
    merge["shards"] = shards ? Json(shards) : Json(nullptr);
    if (haveList) {
        merge["listed"] = std::set<std::string>(listed.begin(), listed.end()).size();
        merge["unaccounted"] = unaccounted;
    }
    std::printf("%s\n", merge.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    std::fflush(stdout);
    return status;
}

}  // namespace brevimo
