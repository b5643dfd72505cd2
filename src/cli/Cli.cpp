// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/FieldEscape.h"
#include "base/PathUtils.h"
#include "base/Text.h"
#include "base/Version.h"
#include "cli/ConfigFile.h"
#include "cli/Reports.h"
#include "cli/Shards.h"
#include "cli/Signals.h"
#include "cli/TerminalProgress.h"
#include "convert/driver/BatchRun.h"
#include "convert/driver/DecoderStartup.h"
#include "convert/driver/Driver.h"
#include "convert/driver/FileList.h"
#include "convert/driver/MirrorIndex.h"
#include "convert/routines/OutputFormats.h"
#include "platform/shell/DesktopPaths.h"
#include "platform/store/QtSettingsStore.h"
#include "platform/tagfile/TagFile.h"
#include "settings/Settings.h"
#include "tags/PictureRules.h"
#include "tags/TagFill.h"

namespace brevimo {

namespace {

constexpr const char* kUsageRest =
    "  -o, --output-dir DIR  custom folder for this run (DestOutputFolderOpt=399, "
    "DestSpecifiedFolder=DIR)\n"
    "  -s, --set NAME=VALUE  override a setting for this run by its stored value name, "
    "repeatable\n"
    "                        (MP3BitRate=192, MonoType=1, MP3Tag/Title=Intro ...); an unknown "
    "name is a usage error\n"
    "      --config FILE     use FILE as the settings store instead of the user's\n"
    "  -l, --list            print each input's facts instead of converting: duration, bit\n"
    "                        rate, sample rate, channels, and \"Picture\" when it holds one\n"
    "  -j, --jobs N          convert up to N files at once (default: the stored\n"
    "                        SimultaneousConversions, else the processors this process may use)\n"
    "  -q, --quiet           no progress display\n"
    "      --files-from FILE read more input paths from FILE, one a line ('-' is standard input)\n"
    "  -0, --null            names in --files-from end with NUL, as find -print0 writes them\n"
    "  -n, --dry-run         print the target each file would get; create and write nothing\n"
    "      --update          keep a converted copy up to date: convert only sources that are new\n"
    "                        or changed since their output was made (or whose output settings\n"
    "                        changed), replace those outputs, skip the rest as \"Up to date\"\n"
    "                        (TargetExistsOpt=44). A file in the output folder that was not made\n"
    "                        by an update run is never replaced. Records go to .brevimo-index in\n"
    "                        the output folder\n"
    "      --prune           with --update: after the run, list outputs whose recorded source is\n"
    "                        gone (below the given inputs); refused when an input is missing or\n"
    "                        empty\n"
    "      --yes             with --prune: delete those outputs\n"
    "      --verify          decode each output and compare it with what was encoded; a file\n"
    "                        that differs ends \"Verification Failure\" and is removed\n"
    "      --shard K/N       convert share K (0-based) of N, so that N machines share one\n"
    "                        library: a file's share is a hash of its path below the folder\n"
    "                        argument (or the list's common folder), so added files move no\n"
    "                        other. A share run keeps its outputs up to date as --update does\n"
    "                        (-s TargetExistsOpt chooses otherwise), so a rerun converts only\n"
    "                        what is missing or changed; up-to-date files and an empty share\n"
    "                        are success\n"
    "      --json            one JSON object per file (JSON Lines), then a summary object\n"
    "      --report FILE     also write the JSON Lines to FILE, which appears whole when the\n"
    "                        run ends (an earlier FILE stays until then)\n"
    "      --merge-reports REPORT...  merge the reports of shares and of their reruns (the\n"
    "                        latest attempt per input wins); with --files-from LIST, name\n"
    "                        the inputs of LIST that no report accounts for\n"
    "      --list-settings   print every setting name that -s accepts\n"
    "  -h, --help            print this help and exit\n"
    "      --version         print the version and exit\n"
    "\n"
    "Each input gets one line on stdout: <path>\\t<status>, the status being the output's\n"
    "name (with --dry-run the whole target path) or the failure text; a file that cannot be\n"
    "opened gets <path>\\tFailed to load before the first conversion. In these lines (and in\n"
    "--list's) a backslash, tab, newline or carriage return is written as \\\\, \\t, \\n, \\r.\n"
    "With --json the paths are JSON strings; a path that is not UTF-8 also comes as its bytes in\n"
    "hex (input_hex, output_hex).\n"
    "\n"
    "Examples:\n"
    "  brevimo-cli -f mp3 -o out music/\n"
    "  find music -name '*.flac' -print0 | brevimo-cli -0 --files-from - -f ogg -o out\n"
    "  brevimo-cli -f flac -s FLACCompression=8 -o archive rips/\n"
    "  brevimo-cli -n -f mp3 -o out -s CreateDirs=1 music/     # what would be written\n"
    "  brevimo-cli --verify --json -f mp3 -o out music/ > report.jsonl\n"
    "  brevimo-cli --shard 2/8 --report r2.jsonl -f mp3 -o /shared/out --files-from list\n"
    "  brevimo-cli --merge-reports --files-from list r*.jsonl > merged.jsonl\n"
    "\n"
    "Exit status: 0 every file converted (with --update: or was up to date), 1 a file failed to\n"
    "load, convert or verify, 2 usage error, 130 interrupted (SIGINT), 143 terminated (SIGTERM),\n"
    "129 hung up (SIGHUP); a stop signal cancels the running files and writes the summary, a\n"
    "second one ends at once.\n";

// The -f line names the formats this build writes.
std::string Usage() {
    return "brevimo-cli [OPTIONS] PATH...\n"
           "  -f, --format NAME     " +
           AvailableFormatNames("|") + " (default: the stored OutputFormat)\n" + kUsageRest;
}

constexpr const char* kTryHelp =
    "Usage: brevimo-cli [OPTIONS] PATH... (--help lists the options)\n";

constexpr const char* kWmaRuntimeMissing =
    "brevimo-cli: WMA output needs an FFmpeg build with the wmav2 encoder and the ASF muxer, "
    "which this one lacks; see \"WMA output\" in the README.\n";

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::atomic<bool>& g_cancel = StopRequested();

struct Options {
    std::optional<int> format;
    std::optional<std::string> outputDir;
    std::vector<std::string> sets;
    std::optional<std::string> config;
    bool list = false;
    int jobs = 0;  // 0: not given
    bool quiet = false;
    bool help = false;
    bool version = false;
    bool listSettings = false;
    std::vector<std::string> paths;
    std::vector<std::string> filesFrom;
    bool nullNames = false;
    bool dryRun = false;
    bool verify = false;
    bool json = false;
    bool update = false;
    bool prune = false;
    bool yes = false;
    std::optional<std::string> reportFile;
    bool mergeReports = false;
    int shardIndex = 0, shardCount = 0;  // 0 shards: the whole list
};

// "K/N" with 0 <= K < N.
bool ParseShard(const std::string& text, int& k, int& n) {
    const auto slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return false;
    char* end = nullptr;
    const std::string a = text.substr(0, slash), b = text.substr(slash + 1);
    long kv = std::strtol(a.c_str(), &end, 10);
    if (*end || a[0] == '-' || a[0] == '+') return false;
    long nv = std::strtol(b.c_str(), &end, 10);
    if (*end || b[0] == '-' || b[0] == '+') return false;
    if (nv < 1 || nv > 1'000'000 || kv < 0 || kv >= nv) return false;
    k = static_cast<int>(kv);
    n = static_cast<int>(nv);
    return true;
}

// Returns an error text for a usage error, empty when the arguments are good.
std::string Parse(int argc, char** argv, Options& o) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            if (auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
                hasInline = true;
            }
        } else if (arg.size() > 2) {  // -fwav
            name = arg.substr(0, 2);
            inlineValue = arg.substr(2);
            hasInline = true;
        }
        auto value = [&](std::string& out) -> bool {
            if (hasInline) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        auto is = [&](const char* shortName, const char* longName) {
            return (shortName && name == shortName) || name == longName;
        };
        std::string v;
        if (is("-f", "--format")) {
            if (!value(v)) return "option " + name + " needs a value";
            const OutputFormatInfo* format = FindOutputFormatByName(v);
            if (!format) return "unknown output format: " + v;
            if (!IsAvailable(*format))
                return "output format " + ToLowerAscii(v) +
                       " is not available in this build; it writes " + AvailableFormatNames(", ");
            o.format = format->code;
        } else if (is("-o", "--output-dir")) {
            if (!value(v) || v.empty()) return "option " + name + " needs a folder";
            o.outputDir = v;
        } else if (is("-s", "--set")) {
            if (!value(v)) return "option " + name + " needs NAME=VALUE";
            o.sets.push_back(v);
        } else if (is(nullptr, "--config")) {
            if (!value(v) || v.empty()) return "option --config needs a file";
            o.config = v;
        } else if (is("-j", "--jobs")) {
            if (!value(v)) return "option " + name + " needs a number";
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 1 || n > 256) return "invalid number of jobs: " + v;
            o.jobs = static_cast<int>(n);
        } else if (is(nullptr, "--files-from")) {
            if (!value(v) || v.empty()) return "option --files-from needs a file";
            o.filesFrom.push_back(v);
        } else if (is(nullptr, "--shard")) {
            if (!value(v) || !ParseShard(v, o.shardIndex, o.shardCount))
                return "option --shard needs K/N with 0 <= K < N: " + v;
        } else if (is(nullptr, "--report")) {
            if (!value(v) || v.empty()) return "option --report needs a file";
            o.reportFile = v;
        } else if (!hasInline && is(nullptr, "--merge-reports")) {
            o.mergeReports = true;
        } else if (!hasInline && is("-0", "--null")) {
            o.nullNames = true;
        } else if (!hasInline && is("-n", "--dry-run")) {
            o.dryRun = true;
        } else if (!hasInline && is(nullptr, "--verify")) {
            o.verify = true;
        } else if (!hasInline && is(nullptr, "--update")) {
            o.update = true;
        } else if (!hasInline && is(nullptr, "--prune")) {
            o.prune = true;
        } else if (!hasInline && is(nullptr, "--yes")) {
            o.yes = true;
        } else if (!hasInline && is(nullptr, "--json")) {
            o.json = true;
        } else if (!hasInline && is("-l", "--list")) {
            o.list = true;
        } else if (!hasInline && is("-q", "--quiet")) {
            o.quiet = true;
        } else if (!hasInline && is("-h", "--help")) {
            o.help = true;
        } else if (!hasInline && is(nullptr, "--version")) {
            o.version = true;
        } else if (!hasInline && is(nullptr, "--list-settings")) {
            o.listSettings = true;
        } else {
            return "unknown option: " + arg;
        }
    }
    if (o.prune && !o.update) return "option --prune needs --update";
    if (o.yes && !o.prune) return "option --yes needs --prune";
    return {};
}

// One name a line, for shell completion and for users looking for a setting.
void PrintSettingNames() {
    for (const std::string& name : SettingNames()) std::printf("%s\n", name.c_str());
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// The CLI asks nothing and opens nothing; a dry run does not even create the documents folder.
class CliShell : public IShell {
public:
    explicit CliShell(bool createFolders) : m_create(createFolders) {}
    std::string DocumentsFolder() override { return DocumentsFolderPath(m_create); }
    std::string ProgramFolder() override { return brevimo::ProgramFolder(); }
    void ShowInFileManager(const std::string&) override {}
    bool OpenUrl(const std::string&) override { return false; }
    bool Ask(Question, const std::string&) override { return false; }

private:
    bool m_create;
};

// One field of a line: a name may hold any byte but NUL and '/'.
std::string Escaped(const std::string& field) {
    return EscapeField(field);
}

using Json = nlohmann::json;

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// A path as JSON: the text (bytes that are not UTF-8 shown as U+FFFD), and then its exact
// bytes in hex beside it (for a status text too, which may quote a name).
void PutPath(Json& object, const char* key, const std::string& path) {
    object[key] = path;
    if (!IsValidUtf8(path)) object[std::string(key) + "_hex"] = Hex(path);
}

void PutLine(const Json& object) {
    const std::string text = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

constexpr const char* kStatusLoadFailed = "Failed to load";

int ChannelCount(const FileEntry& e) {
    if (e.typeCode == kInputMp3)
        return e.channelMode == 3 ? 1 : (e.channelMode >= 0 && e.channelMode <= 2 ? 2 : 0);
    return e.channels;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every outcome goes through here, in list order: a line or a JSON object, and the counts of
// the summary.
class Report {
public:
    // `file`: a --report that gets the JSON objects whether stdout does or not.
    explicit Report(bool json, ReportFile* file = nullptr) : m_json(json), m_file(file) {}

    // A file with an embedded picture gets one more column, "Picture" (JSON: "picture").
    void Facts(const FileEntry& e) {
        const bool picture = HasEmbeddedPicture(e.path);
        if (!m_json)
            std::printf("%s\t%s\t%s\t%s\t%s%s\n", Escaped(RowName(e)).c_str(),
                        DurationText(e.durationSeconds).c_str(), BitrateText(e.bitrateKbps).c_str(),
                        FrequencyText(e.sampleRate).c_str(), Escaped(ChannelsText(e)).c_str(),
                        picture ? "\tPicture" : "");
        if (!Objects()) return;
        Json o = FileObject(e);
        AddFacts(o, e);
        o["picture"] = picture;
        Put(o);
    }

    void LoadFailed(const std::string& path) {
        ++m_counts[OutcomeKindName(OutcomeKind::kLoadFailed)];
        if (!m_json) Line(path, kStatusLoadFailed);
        if (!Objects()) return;
        Json o = FileObject(path);
        o["status"] = kStatusLoadFailed;
        o["kind"] = OutcomeKindName(OutcomeKind::kLoadFailed);
        o["output"] = nullptr;
        Put(o);
    }

    void Outcome(const FileEntry& e, const brevimo::Outcome& outcome, double seconds) {
        const bool converted = outcome.Converted();
        const std::string& status = outcome.text;
        const std::string kind = OutcomeKindName(outcome.kind);
        ++m_counts[kind];
        // Skipped (and up-to-date) files are success under the update rule and in a share.
        const bool settled =
            outcome.kind == OutcomeKind::kUpToDate ||
            ((skipIsSuccess || update) && outcome.kind == OutcomeKind::kSkipped);
        if (!converted && !settled) failed = true;
        if (!m_json) Line(RowName(e), status);
        if (!Objects()) return;
        Json o = FileObject(e);
        PutPath(o, "status", status);  // may hold a target's name
        o["kind"] = kind;
        if (converted) {
            PutPath(o, "output", e.outputPath);
            if (auto size = FileSize(e.outputPath)) o["output_size"] = *size;
        } else {
            o["output"] = nullptr;
        }
        AddFacts(o, e);
        o["seconds"] = seconds;
        Put(o);
    }

    void Orphan(const std::string& output, const std::string& source, const std::string& status,
                bool deleted) {
        if (!m_json) Line(output, status);
        if (!Objects()) return;
        Json o = {{"type", "orphan"}, {"deleted", deleted}};
        PutPath(o, "output", output);
        PutPath(o, "source", source);
        o["status"] = status;
        Put(o);
    }

    // jobs: how many files the run converted at once (0 when it never started).
    void Summary(int exitStatus, double seconds, size_t notStarted, bool dryRun, int jobs) {
        if (!Objects()) return;
        Json counts = Json::object();
        for (const auto& [kind, n] : m_counts) counts[kind] = n;
        Json o = {{"type", "summary"},         {"counts", counts},  {"seconds", seconds},
                  {"exit_status", exitStatus}, {"dry_run", dryRun}, {"not_started", notStarted}};
        if (jobs > 0) o["jobs"] = jobs;
        o.update(runFacts);
        Put(o);
    }

    bool failed = false;
    // Under --shard an output that exists is this share's earlier work, not a failure.
    bool skipIsSuccess = false;
    // Under the update rule skipped and up-to-date files are success.
    bool update = false;
    // Put into the summary: the share, the inputs before sharding and in it, host, start time.
    Json runFacts = Json::object();

private:
    bool Objects() const { return m_json || m_file; }
    void Put(const Json& o) {
        if (m_json) PutLine(o);
        if (m_file) m_file->Add(o.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    static void Line(const std::string& path, const std::string& status) {
        std::printf("%s\t%s\n", Escaped(path).c_str(), Escaped(status).c_str());
        std::fflush(stdout);
    }
    static Json FileObject(const std::string& path) {
        Json o = Json::object();
        o["type"] = "file";
        PutPath(o, "input", path);
        return o;
    }
    // A sheet's track is its file and its track number, and names its sheet.
    static Json FileObject(const FileEntry& e) {
        Json o = FileObject(e.path);
        if (e.cue) {
            o["track"] = e.cue->track;
            PutPath(o, "cue_sheet", e.cue->sheet);
        }
        return o;
    }
    static void AddFacts(Json& o, const FileEntry& e) {
        o["duration"] = e.durationSeconds;
        o["sample_rate"] = e.sampleRate;
        o["channels"] = ChannelCount(e);
        o["bitrate_kbps"] = e.bitrateKbps;
        o["type_code"] = e.typeCode;
    }

    bool m_json;
    ReportFile* m_file;
    std::map<std::string, size_t> m_counts;
};

// Every run, one file at a time or several, and a dry run: each outcome reported as the batch
// loop hands it over, with the time since its file started.
class PrintingView : public IBatchView {
public:
    PrintingView(const std::vector<FileEntry*>& entries, TerminalProgress& terminal, int jobs,
                 Report& report)
        : m_entries(entries), m_terminal(terminal), m_report(report), m_started(entries.size()) {
        for (int w = 0; w < jobs; ++w) m_slots.push_back(terminal.Slot(w));
    }
    IProgressSink& WorkerSink(int worker) override { return *m_slots[static_cast<size_t>(worker)]; }
    void StartFile(size_t index) override {
        m_started[index] = Clock::now();
        m_terminal.StartFile(static_cast<int>(index) + 1);
    }
    void Finished(size_t index, const Outcome& outcome) override {
        m_terminal.ClearLine();
        // A file that never started (a MIDI file without its SoundFont) took no time.
        const double seconds =
            m_started[index] == Clock::time_point() ? 0.0 : SecondsSince(m_started[index]);
        m_report.Outcome(*m_entries[index], outcome, seconds);
        ++reported;
    }
    bool IsCancelled() override { return g_cancel; }
    size_t reported = 0;

private:
    const std::vector<FileEntry*>& m_entries;
    TerminalProgress& m_terminal;
    Report& m_report;
    std::vector<std::unique_ptr<IProgressSink>> m_slots;
    std::vector<Clock::time_point> m_started;
};

// Names from a file or standard input, one a line or NUL-terminated; empty names are skipped.
// On failure, the reason. Read with plain reads: a folder, a closed standard input or a failing
// read is a reason, never an exception.
std::string ReadNames(const std::string& from, bool nul, std::vector<std::string>& names) {
    const bool standardInput = from == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        if (!standardInput) ::close(fd);
        return std::strerror(error);
    }
    std::string text;
    char buffer[65536];
    std::string reason;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            reason = std::strerror(errno);
            break;
        }
    }
    if (!standardInput) ::close(fd);
    if (!reason.empty()) return reason;
    const std::vector<std::string> lines = SplitText(text, nul ? '\0' : '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        // No file name holds a NUL byte; cutting the line there would open one file and name
        // the output after another.
        if (!nul && lines[i].find('\0') != std::string::npos)
            return "line " + std::to_string(i + 1) +
                   " holds a NUL byte, which no file name can (NUL-separated names need -0)";
        if (!lines[i].empty()) names.push_back(lines[i]);
    }
    return {};
}

// The inputs of the command line: a folder gives the files below it that the settings'
// filter takes; with --shard, this machine's part of them (`total`: the inputs before that).
std::vector<std::string> InputPaths(const Options& options, const Settings& settings,
                                    size_t& total) {
    std::vector<ShardInput> inputs;
    for (const std::string& raw : options.paths) {
        const std::string path = Absolute(raw);
        if (FolderExists(path)) {
            const std::string below = path == "/" ? path : path + "/";
            for (std::string& found : CollectFolder(path, settings)) {
                std::string relative = found.rfind(below, 0) == 0 ? found.substr(below.size()) : "";
                inputs.push_back({std::move(found), std::move(relative)});
            }
        } else {
            inputs.push_back({path, {}});
        }
    }
    std::vector<std::string> paths;
    if (options.shardCount > 0)
        return TakeShare(std::move(inputs), options.shardIndex, options.shardCount,
                         settings.ReplayGainMode == 2, total);
    for (ShardInput& in : inputs) paths.push_back(std::move(in.path));
    total = paths.size();
    return paths;
}

// --prune is refused when an input is missing or a folder holds no file the run would take: an
// unmounted library drive must not look like a library whose files were all removed. Returns
// the reason, empty when pruning may go on.
std::string PruneRefusal(const Options& options, const Settings& settings) {
    if (options.paths.empty()) return "no input named on the command line";
    for (const std::string& raw : options.paths) {
        const std::string path = Absolute(raw);
        if (FolderExists(path)) {
            if (CollectFolder(path, settings).empty()) return "input folder is empty: " + raw;
        } else if (!FileExists(path)) {
            return "input is missing: " + raw;
        }
    }
    return {};
}

// Whether `source` lies at or below one of the inputs.
bool BelowInputs(const std::string& source, const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
        if (source == root) return true;
        const std::string folder = root.back() == '/' ? root : root + "/";
        if (source.compare(0, folder.size(), folder) == 0) return true;
    }
    return false;
}

// Folders a deleted output leaves empty go too, up to (not including) the index's folder.
void RemoveEmptyFolders(const std::string& file, const std::string& top) {
    std::string at = file;
    for (;;) {
        const auto slash = at.rfind('/');
        if (slash == std::string::npos || slash + 1 <= top.size()) return;
        at = at.substr(0, slash);
        if (::rmdir(at.c_str()) != 0) return;
    }
}

// The outputs whose recorded source (below the inputs) no longer exists: listed, and with --yes
// deleted when still the file that was placed. A file without a record is never among them.
void PruneOrphans(CConversionDriver& driver, const Options& options, Report& report) {
    std::vector<std::string> roots;
    for (const std::string& raw : options.paths) roots.push_back(Absolute(raw));
    const bool remove = options.yes && !options.dryRun;
    for (CMirrorIndex* index : driver.Indexes()) {
        for (const MirrorRecord& r : index->All()) {
            struct stat st;
            if (!BelowInputs(r.source, roots) || ::lstat(r.source.c_str(), &st) == 0 ||
                errno != ENOENT)
                continue;
            const std::string output = index->Folder() + r.output;
            const std::optional<FileStamp> now = StampOf(output);
            if (!now) {
                // Gone already: only the record is left.
                if (remove) index->Erase(r.output);
                continue;
            }
            const bool same = *now == r.outputStamp;
            std::string status =
                same ? "Orphan: source removed" : "Orphan: changed since made, kept";
            if (same && remove) {
                if (::unlink(output.c_str()) == 0) {
                    status = "Deleted: source removed";
                    index->Erase(r.output);
                    RemoveEmptyFolders(output, index->Folder());
                } else {
                    status = std::string("Orphan: cannot delete: ") + std::strerror(errno);
                }
            }
            report.Orphan(output, r.source, status, remove && status.rfind("Deleted", 0) == 0);
        }
        if (remove) index->Compact();
    }
}

// Converts the listed files (with --dry-run, names their targets and writes nothing), reporting
// each as the batch loop hands it over; the summary follows. Returns the exit status.
int RunFiles(CConversionDriver& driver, const Settings& settings,
             const std::vector<FileEntry*>& entries, const Options& options, Report& report,
             bool loadFailed, Clock::time_point runStart) {
    const bool dryRun = options.dryRun;
    driver.dryRun = dryRun;
    // A dry run writes nothing that an interrupt would have to clean up, and shows no progress.
    if (!dryRun) CatchStopSignals();
    // Without -j, as many at once as the window would convert.
    const int jobs = dryRun ? 1
                     : options.jobs > 0
                         ? options.jobs
                         : ValidSimultaneousConversions(settings.SimultaneousConversions);
    TerminalProgress terminal(!dryRun && !options.quiet && ::isatty(STDERR_FILENO), g_cancel, jobs);
    switch (driver.CheckRun(entries)) {
        case CConversionDriver::RunStop::kNone:
            break;
        case CConversionDriver::RunStop::kWmaRuntime:
            // The shell answers the download question with No, so say here what is missing.
            std::fputs(kWmaRuntimeMissing, stderr);
            report.Summary(kExitFailed, SecondsSince(runStart), entries.size(), false, 0);
            return kExitFailed;
        case CConversionDriver::RunStop::kSoundFont:
            return kExitFailed;
    }
    const OutputFormatInfo* format = FindOutputFormat(settings.OutputFormat);
    terminal.BeginRun(static_cast<int>(entries.size()), format ? format->name : "");
    PrintingView view(entries, terminal, jobs, report);
    RunBatch(driver, entries, jobs, view);
    terminal.EndRun();
    ReleaseStopSignals();
    if (options.prune && !g_cancel) PruneOrphans(driver, options, report);
    const int status =
        g_cancel ? StopExitStatus() : (report.failed || loadFailed ? kExitFailed : kExitOk);
    report.Summary(status, SecondsSince(runStart), entries.size() - view.reported, dryRun, jobs);
    return status;
}

// What --help, --version and --list-settings print instead of a run, and the exit status;
// nothing for a run.
std::optional<int> AnswerWithoutRun(const Options& options) {
    if (options.help) {
        std::fputs(Usage().c_str(), stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("brevimo-cli %s (build %s)\n", kVersionMajorMinor, kBuildNumber);
        return kExitOk;
    }
    if (options.listSettings) {
        PrintSettingNames();
        return kExitOk;
    }
    return std::nullopt;
}

// Adds the names of the --files-from lists to the paths; false (said on stderr) when a list
// cannot be read or no input is named at all.
bool GatherInputNames(Options& options) {
    for (const std::string& from : options.filesFrom) {
        if (std::string reason = ReadNames(from, options.nullNames, options.paths);
            !reason.empty()) {
            std::fprintf(stderr, "brevimo-cli: cannot read %s: %s\n",
                         from == "-" ? "standard input" : Escaped(from).c_str(), reason.c_str());
            return false;
        }
    }
    if (options.paths.empty() && options.filesFrom.empty()) {
        std::fprintf(stderr, "brevimo-cli: no input files\n%s", kTryHelp);
        return false;
    }
    return true;
}

// A picture file chosen for the run's own tags that cannot be used is said once, up front;
// the files convert without it.
void WarnOfPictureFile(const Settings& s) {
    const std::pair<int, const TagOptions*> tags = [&]() -> std::pair<int, const TagOptions*> {
        switch (s.OutputFormat) {
            case kFormatMp3:
                return {s.MP3ID3TagType, &s.MP3Tag};
            case kFormatOgg:
                return {s.OGGID3TagType, &s.OGGTag};
            case kFormatWma:
                return {s.WMAID3TagType, &s.WMATag};
            case kFormatM4a:
            case kFormatMp4:
            case kFormatM4b:
                return {s.M4AID3TagType, &s.M4ATag};
            case kFormatFlac:
                return {s.FLACID3TagType, &s.FLACTag};
            case kFormatOpus:
                return {s.OpusID3TagType, &s.OpusTag};
            default:
                return {kTagsNone, nullptr};
        }
    }();
    if (tags.first != kTagsCustom || tags.second->PictureSource != 1) return;
    TagRecord::Picture picture;
    std::string why;
    if (!ReadPictureFile(tags.second->PictureFile, picture, why))
        std::fprintf(stderr, "brevimo-cli: settings: %s; the files get no picture\n", why.c_str());
}

// The stored settings, then -s, -f and -o over them; false (said on stderr) on a bad -s.
bool LoadRunSettings(Settings& settings, const Options& options) {
    {
        std::vector<std::string> notes;
        if (options.config) {
            ConfigFileStore store(*options.config);
            LoadSettings(settings, store, &notes);
            if (store.NoneKnown())
                notes.push_back(Escaped(*options.config) +
                                " holds none of the setting names; every value is the default");
        } else {
            QtSettingsStore store;
            LoadSettings(settings, store, &notes);
        }
        if (const int format = EffectiveOutputFormat(settings.OutputFormat);
            format != settings.OutputFormat)
            notes.push_back("OutputFormat=" + std::to_string(settings.OutputFormat) +
                            " is not a format this build writes; using " + std::to_string(format));
        // A value the program cannot use falls back to its default; the run goes on.
        for (const std::string& note : notes)
            std::fprintf(stderr, "brevimo-cli: settings: %s\n", note.c_str());
    }
    for (const std::string& set : options.sets) {
        auto eq = set.find('=');
        std::string note;
        if (eq == std::string::npos ||
            !SetSettingByName(settings, set.substr(0, eq), set.substr(eq + 1), &note)) {
            std::fprintf(stderr, "brevimo-cli: unknown setting or bad value: %s\n%s", set.c_str(),
                         kTryHelp);
            return false;
        }
        if (!note.empty()) std::fprintf(stderr, "brevimo-cli: settings: %s\n", note.c_str());
    }
    settings.OutputFormat = EffectiveOutputFormat(settings.OutputFormat);
    if (options.format) settings.OutputFormat = *options.format;
    if (options.update) settings.TargetExistsOpt = kExistsUpdate;
    WarnOfPictureFile(settings);
    if (options.outputDir) {
        settings.DestOutputFolderOpt = kFolderCustom;
        settings.DestSpecifiedFolder = Absolute(*options.outputDir);
    }
    if (options.shardCount > 0) ApplyShardDefaults(settings, options.sets);
    return true;
}

// --merge-reports: the report files are the paths; a --files-from list is the whole input list.
int RunMerge(const Options& options) {
    std::vector<std::string> listed;
    for (const std::string& from : options.filesFrom) {
        if (std::string reason = ReadNames(from, options.nullNames, listed); !reason.empty()) {
            std::fprintf(stderr, "brevimo-cli: cannot read %s: %s\n",
                         from == "-" ? "standard input" : Escaped(from).c_str(), reason.c_str());
            return kExitUsage;
        }
    }
    if (options.paths.empty()) {
        std::fprintf(stderr, "brevimo-cli: --merge-reports needs report files\n%s", kTryHelp);
        return kExitUsage;
    }
    for (std::string& path : listed) path = Absolute(path);
    return MergeReports(options.paths, listed, !options.filesFrom.empty());
}

// The run after the arguments: decoders, settings, the list and the conversion.
int RunInputs(Options& options, ReportFile* reportFile, Clock::time_point runStart) {
    CliShell shell(!options.dryRun);
    // The decoding back-ends live as long as the command.
    switch (StartDecoders(shell.ProgramFolder())) {
        case DecoderStart::kReady:
            break;
        case DecoderStart::kWrongVersion:
            return kExitFailed;
        case DecoderStart::kInitFailed:
            std::fprintf(stderr, "%s\n", kInitFailureMessage);
            return kExitFailed;
    }
    struct DecodersStop {
        ~DecodersStop() { StopDecoders(); }
    } backendsStop;
    const int defaultSoundFont = InstallDefaultSoundFont(shell.ProgramFolder());

    Settings settings(shell.DocumentsFolder());
    if (!LoadRunSettings(settings, options)) return kExitUsage;

    if (options.prune) {
        if (const std::string refusal = PruneRefusal(options, settings); !refusal.empty()) {
            std::fprintf(stderr, "brevimo-cli: not pruning or updating: %s\n", refusal.c_str());
            return kExitFailed;
        }
    }
    const std::string started = UtcNow();
    size_t total = 0;
    std::vector<std::string> paths = InputPaths(options, settings, total);
    const size_t inShare = paths.size();
    CConversionDriver driver(settings, shell);
    CFileList list;
    // An unchanged library is not even opened for its facts.
    if (!options.list)
        list.unopened = [&](const std::string& path) { return driver.UpToDate(path); };
    list.AddFiles(paths);
    paths.clear();

    // Every input is accounted for on stdout, the ones that failed to load first.
    Report report(options.json, reportFile);
    report.update = settings.TargetExistsOpt == kExistsUpdate;
    report.runFacts = {{"host", HostName()}, {"started", started}, {"inputs_total", total}};
    if (options.shardCount > 0) {
        report.runFacts["shard"] =
            std::to_string(options.shardIndex) + "/" + std::to_string(options.shardCount);
        report.runFacts["inputs_share"] = inShare;
        report.skipIsSuccess = true;
    }
    const bool loadFailed = list.FailedCount() > 0;
    for (const std::string& path : list.FailedPaths()) report.LoadFailed(path);
    if (std::string message = list.TakeFailureMessage(); !message.empty())
        std::fputs(message.c_str(), stderr);

    std::vector<FileEntry*> entries = list.Entries();
    if (options.list) {
        for (const FileEntry* e : entries) report.Facts(*e);
        std::fflush(stdout);
        return loadFailed ? kExitFailed : kExitOk;
    }
    if (entries.empty()) {
        // A share may hold nothing (more shares than files); a list without inputs is a mistake.
        const int status =
            options.shardCount > 0 && total > 0 && !loadFailed ? kExitOk : kExitFailed;
        if (status != kExitOk) std::fputs("There aren't files in list.\n", stderr);
        report.Summary(status, SecondsSince(runStart), 0, options.dryRun, 0);
        return status;
    }

    driver.defaultSoundFont = defaultSoundFont;
    driver.verify = options.verify;
    return RunFiles(driver, settings, entries, options, report, loadFailed, runStart);
}

}  // namespace

int RunCli(int argc, char** argv) {
    const auto runStart = Clock::now();
    // A file-size limit makes writes fail (EFBIG) instead of killing the process mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    Options options;
    if (std::string error = Parse(argc, argv, options); !error.empty()) {
        std::fprintf(stderr, "brevimo-cli: %s\n%s", error.c_str(), kTryHelp);
        return kExitUsage;
    }
    if (std::optional<int> status = AnswerWithoutRun(options)) return *status;
    if (options.mergeReports) return RunMerge(options);
    if (!GatherInputNames(options)) return kExitUsage;
    ReportFile reportFile;
    if (std::string error; options.reportFile && !reportFile.Open(*options.reportFile, error)) {
        std::fprintf(stderr, "brevimo-cli: cannot write the report %s: %s\n",
                     Escaped(*options.reportFile).c_str(), error.c_str());
        return kExitUsage;
    }
    const int status = RunInputs(options, reportFile.IsOpen() ? &reportFile : nullptr, runStart);
    if (std::string error; reportFile.IsOpen() && !reportFile.Commit(error)) {
        std::fprintf(stderr, "brevimo-cli: cannot write the report %s: %s\n",
                     Escaped(*options.reportFile).c_str(), error.c_str());
        return status == kExitOk ? kExitFailed : status;
    }
    return status;
}

}  // namespace brevimo
