#include "cli/Cli.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/PathUtils.h"
#include "base/Version.h"
#include "cli/TerminalProgress.h"
#include "convert/DecoderStartup.h"
#include "convert/Driver.h"
#include "convert/FileList.h"
#include "convert/OutputFormats.h"
#include "convert/ParallelRun.h"
#include "platform/shell/DesktopPaths.h"
#include "platform/store/QtSettingsStore.h"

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
    "  -l, --list            print each input's facts instead of converting\n"
    "  -j, --jobs N          convert up to N files at once (default 1)\n"
    "  -q, --quiet           no progress display\n"
    "  -h, --help            --version\n";

// The -f line names the formats this build writes.
std::string Usage() {
    return "brevimo-cli [OPTIONS] PATH...\n"
           "  -f, --format NAME     " +
           AvailableFormatNames("|") + " (default: the stored OutputFormat)\n" + kUsageRest;
}

constexpr const char* kTryHelp =
    "Usage: brevimo-cli [OPTIONS] PATH... (--help lists the options)\n";

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

std::atomic<bool> g_cancel{false};

extern "C" void OnInterrupt(int) {
    g_cancel = true;
    // A second Ctrl+C ends the process the ordinary way.
    std::signal(SIGINT, SIG_DFL);
}

struct Options {
    std::optional<int> format;
    std::optional<std::string> outputDir;
    std::vector<std::string> sets;
    std::optional<std::string> config;
    bool list = false;
    int jobs = 1;
    bool quiet = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> paths;
};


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
                       " is not available in this build; it writes " +
                       AvailableFormatNames(", ");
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
        } else if (!hasInline && is("-l", "--list")) {
            o.list = true;
        } else if (!hasInline && is("-q", "--quiet")) {
            o.quiet = true;
        } else if (!hasInline && is("-h", "--help")) {
            o.help = true;
        } else if (!hasInline && is(nullptr, "--version")) {
            o.version = true;
        } else {
            return "unknown option: " + arg;
        }
    }
    return {};
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// The CLI asks nothing and opens nothing.
class CliShell : public IShell {
public:
    std::string DocumentsFolder() override { return DocumentsFolderPath(); }
    std::string ProgramFolder() override { return brevimo::ProgramFolder(); }
    void ShowInFileManager(const std::string&) override {}
    bool OpenUrl(const std::string&) override { return false; }
    bool AskYesNo(const std::string&) override { return false; }
};

void PrintLine(const std::string& path, const std::string& status) {
    std::printf("%s\t%s\n", path.c_str(), status.c_str());
    std::fflush(stdout);
}

bool IsSuccess(const FileEntry& entry) {
    return !entry.outputPath.empty();
}

// Sequential run: the driver's own batch, with each final status printed as it is written.
class PrintingView : public IStatusView {
public:
    PrintingView(const std::vector<FileEntry*>& entries, TerminalProgress& terminal)
        : m_entries(entries), m_terminal(terminal) {}
    void SetStatus(int row, const std::string& text) override {
        if (text == kStatusConverting) return;
        m_terminal.ClearLine();
        PrintLine(m_entries[row]->path, text);
        if (!IsSuccess(*m_entries[row])) failed = true;
    }
    void EnsureVisible(int) override {}
    void SetBusy(bool) override {}
    bool failed = false;

private:
    const std::vector<FileEntry*>& m_entries;
    TerminalProgress& m_terminal;
};

// Parallel run: the engine's scheduler, each outcome printed as it is reported.
class PrintingParallelView : public IParallelRunView {
public:
    PrintingParallelView(const std::vector<FileEntry*>& entries, TerminalProgress& terminal,
                         int jobs)
        : m_entries(entries), m_terminal(terminal) {
        for (int w = 0; w < jobs; ++w) m_slots.push_back(terminal.Slot(w));
    }
    IProgressSink& WorkerSink(int worker) override { return *m_slots[static_cast<size_t>(worker)]; }
    void StartFile(size_t index) override { m_terminal.StartFile(static_cast<int>(index) + 1); }
    void Finished(size_t index, const std::string& status) override {
        m_terminal.ClearLine();
        PrintLine(m_entries[index]->path, status);
    }
    bool IsCancelled() override { return g_cancel; }

private:
    const std::vector<FileEntry*>& m_entries;
    TerminalProgress& m_terminal;
    std::vector<std::unique_ptr<IProgressSink>> m_slots;
};

}  // namespace

int RunCli(int argc, char** argv) {
    // A file-size limit makes writes fail (EFBIG) instead of killing the process mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    Options options;
    if (std::string error = Parse(argc, argv, options); !error.empty()) {
        std::fprintf(stderr, "brevimo-cli: %s\n%s", error.c_str(), kTryHelp);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(Usage().c_str(), stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("brevimo-cli %s (build %s)\n", kVersionMajorMinor, kBuildNumber);
        return kExitOk;
    }
    if (options.paths.empty()) {
        std::fprintf(stderr, "brevimo-cli: no input files\n%s", kTryHelp);
        return kExitUsage;
    }

    CliShell shell;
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
    {
        QtSettingsStore store =
            options.config ? QtSettingsStore(*options.config) : QtSettingsStore();
        std::vector<std::string> notes;
        LoadSettings(settings, store, &notes);
        if (const int format = EffectiveOutputFormat(settings.OutputFormat); format != settings.OutputFormat)
            notes.push_back("OutputFormat=" + std::to_string(settings.OutputFormat) +
                            " is not a format this build writes; using " + std::to_string(format));
        // A value the program cannot use falls back to its default; the run goes on.
        for (const std::string& note : notes)
            std::fprintf(stderr, "brevimo-cli: settings: %s\n", note.c_str());
    }
    for (const std::string& set : options.sets) {
        auto eq = set.find('=');
        if (eq == std::string::npos ||
            !SetSettingByName(settings, set.substr(0, eq), set.substr(eq + 1))) {
            std::fprintf(stderr, "brevimo-cli: unknown setting or bad value: %s\n%s", set.c_str(),
                         kTryHelp);
            return kExitUsage;
        }
    }
    settings.OutputFormat = EffectiveOutputFormat(settings.OutputFormat);
    if (options.format) settings.OutputFormat = *options.format;
    if (options.outputDir) {
        settings.DestOutputFolderOpt = kFolderCustom;
        settings.DestSpecifiedFolder = Absolute(*options.outputDir);
    }

    CFileList list;
    for (const std::string& raw : options.paths) {
        const std::string path = Absolute(raw);
        if (FolderExists(path))
            list.AddFiles(CollectFolder(path, settings));
        else
            list.AddFiles({path});
    }
    const bool loadFailed = list.FailedCount() > 0;
    if (std::string message = list.TakeFailureMessage(); !message.empty())
        std::fputs(message.c_str(), stderr);

    std::vector<FileEntry*> entries = list.Entries();
    if (options.list) {
        for (const FileEntry* e : entries)
            std::printf("%s\t%s\t%s\t%s\t%s\n", e->path.c_str(),
                        DurationText(e->durationSeconds).c_str(),
                        BitrateText(e->bitrateKbps).c_str(), FrequencyText(e->sampleRate).c_str(),
                        ChannelsText(*e).c_str());
        return loadFailed ? kExitFailed : kExitOk;
    }
    if (entries.empty()) {
        std::fputs("There aren't files in list.\n", stderr);
        return kExitFailed;
    }

    std::signal(SIGINT, OnInterrupt);
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO);
    TerminalProgress terminal(showProgress, g_cancel, options.jobs);
    CConversionDriver driver(settings, shell);
    driver.defaultSoundFont = defaultSoundFont;
    bool failed;
    if (options.jobs == 1) {
        std::vector<int> rows(entries.size());
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
        PrintingView view(entries, terminal);
        driver.ConvertFiles(entries, rows, terminal, view);
        failed = view.failed;
    } else {
        const OutputFormatInfo* format = FindOutputFormat(settings.OutputFormat);
        if (!driver.CheckSoundFont(entries)) return kExitFailed;
        terminal.BeginParallel(static_cast<int>(entries.size()), format ? format->name : "");
        PrintingParallelView view(entries, terminal, options.jobs);
        failed = !RunParallel(driver, entries, options.jobs, view);
        terminal.EndRun();
    }
    std::signal(SIGINT, SIG_DFL);
    if (g_cancel) return kExitCancelled;
    return failed || loadFailed ? kExitFailed : kExitOk;
}

}  // namespace brevimo
