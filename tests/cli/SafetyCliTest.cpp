// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing lost and nothing left behind, through the real brevimo-cli: headers that never got
// their sizes, a process killed mid-file, several processes writing into one folder, size limits,
// full and read-only disks, a folder that goes away, and settings files that cannot be used.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "convert/driver/Driver.h"
#include "convert/routines/OutputFormats.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"
#include "writers/AmrDecode.h"
#include "writers/Mp3Decode.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using Result = test::CliResult;

// 16-bit tones through libsndfile; returns the frame count.
int WriteTones(const std::string& path, int rate, int channels, int frames) {
    test::WriteWav(path, rate, channels, test::Tones(channels, frames, rate));
    return frames;
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (auto& f : fs::directory_iterator(folder)) names.insert(f.path().filename());
    return names;
}

// The status of each output line ("path<TAB>status").
std::vector<std::string> Statuses(const std::string& out) {
    std::vector<std::string> statuses;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = out.substr(start, end - start);
        statuses.push_back(line.substr(line.rfind('\t') + 1));
    }
    return statuses;
}

std::vector<const OutputFormatInfo*> AvailableFormats() {
    std::vector<const OutputFormatInfo*> rows;
    for (const OutputFormatInfo& f : OutputFormatTable())
        if (!f.alias && IsAvailable(f)) rows.push_back(&f);
    return rows;
}

std::string Lower(const char* name) {
    std::string s = name;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Sets or clears an environment variable for the children spawned while it lives.
struct ScopedEnv {
    const char* name;
    ScopedEnv(const char* n, bool set) : name(n) {
        if (set) ::setenv(name, "1", 1);
    }
    ~ScopedEnv() { ::unsetenv(name); }
};

// A private mount namespace for this test process (and the children it spawns) with a tmpfs of
// `kib` KiB on `folder`. Empty on success, else why it cannot be had here.
std::string MountTmpfs(const std::string& folder, int kib, bool readOnly) {
    static bool unshared = false;
    if (!unshared) {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("private mounts: ") + std::strerror(errno);
        unshared = true;
    }
    const std::string options = "size=" + std::to_string(kib) + "k";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) != 0)
        return std::string("mount tmpfs: ") + std::strerror(errno);
    return {};
}

struct Unmount {
    std::string folder;
    ~Unmount() {
        if (!folder.empty()) ::umount2(folder.c_str(), MNT_DETACH);
    }
};

class SafetyCliTest : public ::testing::Test {
protected:
    TempDir dir;
    test::CliRunner cli{dir.path()};

    Result Run(const std::vector<std::string>& args) { return cli.Run(args); }
};

// A capture that never fixed its header: data size 0 or 0xFFFFFFFF means "to the end of the
// file", whichever reader opens it; WAV output keeps every frame, MP3 the whole length.
TEST_F(SafetyCliTest, UnfixedDataSizeIsReadToTheEnd) {
    constexpr int kFrames = 22050;
    for (uint32_t declared : {0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(declared);
        const std::string in = dir / "cap.wav";
        WriteTones(in, 22050, 2, kFrames);
        std::string bytes = ReadFile(in);
        const size_t data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        for (int i = 0; i < 4; ++i)
            bytes[data + 4 + static_cast<size_t>(i)] = static_cast<char>(declared >> (8 * i));
        WriteFile(in, bytes);

        const std::string out = dir / "out";
        fs::remove_all(out);
        Result r = Run({"-q", "-o", out, "-f", "wav", in});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(test::ReadWav(out + "/cap.wav").frames, kFrames) << r.out;

        r = Run({"-q", "-o", out, "-f", "mp3", in});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        const test::Mp3Stream mp3 = test::DecodeMp3(out + "/cap.mp3");
        ASSERT_TRUE(mp3.ok);
        EXPECT_GE(mp3.samples.size() / 2, static_cast<size_t>(kFrames)) << "the whole second";
        EXPECT_EQ(ReadFile(in), bytes) << "the source is never touched";
    }
}

// A source that opens but gives no frame while the file holds more than its header is no
// success: here a data chunk shorter than one frame.
TEST_F(SafetyCliTest, NoFrameFromAFileWithDataIsAFailure) {
    const std::string in = dir / "crumb.wav";
    WriteTones(in, 8000, 2, 0);
    std::string bytes = ReadFile(in) + "\x01\x02";
    const size_t data = bytes.find("data");
    bytes[data + 4] = 2;
    bytes[4] = static_cast<char>(bytes.size() - 8);
    WriteFile(in, bytes);
    for (const char* format : {"wav", "mp3"}) {
        const std::string out = dir / "out";
        Result r = Run({"-q", "-o", out, "-f", format, in});
        EXPECT_EQ(r.code, 1) << format;
        EXPECT_EQ(r.out, in + "\tConversion Failure\n") << format;
        EXPECT_TRUE(Names(out).empty()) << format;
    }
}

// The header is what the reader of the container parsed: an AU file that ends where its header
// does holds no sample and converts like a WAV with an empty data chunk; one byte past it is data
// the source did not understand.
TEST_F(SafetyCliTest, AnAuHeaderWithoutDataIsAnEmptyStream) {
    const std::string header = std::string(".snd") + std::string("\0\0\0\x18", 4) +
                               std::string("\0\0\0\0", 4) + std::string("\0\0\0\x03", 4) +
                               std::string("\0\0\x1f\x40", 4) + std::string("\0\0\0\x01", 4);
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    };
    const Case cases[] = {{"bare.au", header, 0}, {"crumb.au", header + "\x01", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir / c.name, out = dir / ("out-" + std::string(c.name));
        WriteFile(in, c.bytes);
        const Result r = Run({"-q", "-o", out, "-f", "wav", in});
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        if (c.code == 0)
            EXPECT_EQ(test::ReadWav(out + "/" + fs::path(in).stem().string() + ".wav").frames, 0);
        else
            EXPECT_TRUE(Names(out).empty());
        EXPECT_EQ(ReadFile(in), c.bytes) << "the source is never touched";
    }
}

// No sample and one sample: success only for an output a player opens, and a source that had
// sound keeps some. WAV, Ogg and AMR hold an empty stream; an MP3 cannot (LAME's lone frame for
// no input is refused by decoders), so that fails and leaves nothing. One sample at 44.1 kHz is
// less than a sample period of AMR's 8 kHz: it still gives a frame.
TEST_F(SafetyCliTest, NoSampleAndOneSampleToMp3WavOggAmr) {
    const std::string zero = dir / "zero.wav", one = dir / "one.wav";
    WriteTones(zero, 44100, 2, 0);
    WriteTones(one, 44100, 2, 1);
    struct Case {
        const char* format;
        bool zeroConverts;
    };
    const Case cases[] = {
        {"mp3", false}, {"wav", true}, {"ogg", true}, {"amr", true}, {"awb", true}};
    for (const Case& c : cases) {
        for (const std::string& in : {zero, one}) {
            const bool isZero = in == zero;
            SCOPED_TRACE(std::string(c.format) + (isZero ? " from no sample" : " from one sample"));
            const std::string out = dir / ("out-" + std::string(c.format));
            fs::remove_all(out);
            const std::string target = out + "/" + fs::path(in).stem().string() + "." + c.format;
            const Result r = Run({"-q", "-f", c.format, "-o", out, in});
            if (isZero && !c.zeroConverts) {
                EXPECT_EQ(r.code, 1);
                EXPECT_EQ(r.out, in + "\tConversion Failure\n");
                EXPECT_FALSE(fs::exists(target));
                continue;
            }
            ASSERT_EQ(r.code, 0) << r.out << r.err;
            const size_t expectedFrames = isZero ? 0 : 1;
            const std::string format = c.format;
            if (format == "mp3") {
                const test::Mp3Stream mp3 = test::DecodeMp3(target);
                EXPECT_TRUE(mp3.ok);
                EXPECT_GE(mp3.frames, 1u);
            } else if (format == "wav" || format == "ogg") {
                const test::DecodedWav decoded = test::ReadWav(target);
                EXPECT_EQ(decoded.channels, 2);
                EXPECT_EQ(decoded.frames, static_cast<int64_t>(expectedFrames));
            } else {
                const test::AmrFrames amr = test::ParseAmr(target);
                EXPECT_TRUE(amr.ok);
                EXPECT_EQ(amr.types.size(), expectedFrames);
            }
        }
    }
}

// A process killed mid-file leaves no stray file once the next run into that folder is done,
// and that run's output is complete. The named temporaries (file systems without unnamed files)
// are left by the kill and removed by the next run.
TEST_F(SafetyCliTest, KilledRunLeavesNothingAfterTheNextRun) {
    const std::string in = dir / "long.wav";
    const int frames = WriteTones(in, 44100, 2, 44100 * 40);
    const std::string out = dir / "out";
    fs::create_directories(out);
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        ScopedEnv env(kNamedTemporariesVariable, named);
        const pid_t pid = cli.Spawn({"--config", cli.Config(), "-q", "-o", out, in});
        // Kill it once its output is being written: the named file shows, the unnamed one is
        // an open file of the child in that folder.
        bool writing = false;
        for (int i = 0; i < 2000 && !(writing = test::OpenFilesIn(pid, out) > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(writing);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(pid, SIGKILL);
        EXPECT_EQ(cli.Wait(pid).code, 128 + SIGKILL);
        EXPECT_FALSE(Names(out).count("long.mp3"));
        if (!named) {
            EXPECT_TRUE(Names(out).empty()) << "an unnamed file dies with its process";
        }

        Result r = Run({"-q", "-o", out, in});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(Names(out), std::set<std::string>{"long.mp3"});
        const test::Mp3Stream mp3 = test::DecodeMp3(out + "/long.mp3");
        EXPECT_GE(mp3.samples.size() / 2, static_cast<size_t>(frames));
        fs::remove(out + "/long.mp3");
    }
}

// Several processes into one folder at once: auto rename gives each its own complete file,
// skip writes exactly one and skips the rest; nobody's file replaces another's.
TEST_F(SafetyCliTest, ConcurrentProcessesNeverReplaceEachOther) {
    const std::string a = dir / "s.wav", b = dir / "t.wav";
    const int frames = WriteTones(a, 22050, 2, 22050 / 2);
    WriteTones(b, 22050, 1, 22050 / 2);
    for (int processes : {4, 8}) {
        for (int rule : {kExistsRename, kExistsSkip}) {
            SCOPED_TRACE(std::to_string(processes) + " processes, rule " + std::to_string(rule));
            const std::string out = dir / "out";
            fs::remove_all(out);
            fs::create_directories(out);
            // Each process its own scratch folder, for its own stdout.
            std::vector<std::unique_ptr<TempDir>> work;
            std::vector<test::CliRunner> runners;
            for (int p = 0; p < processes; ++p) {
                work.push_back(std::make_unique<TempDir>());
                runners.emplace_back(work.back()->path());
            }
            std::vector<pid_t> pids;
            for (const test::CliRunner& runner : runners)
                pids.push_back(
                    runner.Spawn({"--config", runner.Config(), "-q", "-j", "2", "-f", "wav", "-o",
                                  out, "-s", "TargetExistsOpt=" + std::to_string(rule), a, b}));
            int written = 0, skipped = 0;
            for (size_t p = 0; p < pids.size(); ++p) {
                const Result r = runners[p].Wait(pids[p]);
                for (const std::string& status : Statuses(r.out)) {
                    if (status == kStatusSkipped)
                        ++skipped;
                    else if (status[0] == 's' || status[0] == 't')
                        ++written;
                    else
                        ADD_FAILURE() << status;
                }
            }
            const std::set<std::string> names = Names(out);
            const int perSource = rule == kExistsRename ? processes : 1;
            EXPECT_EQ(names.size(), static_cast<size_t>(2 * perSource));
            EXPECT_EQ(written, 2 * perSource);
            EXPECT_EQ(skipped, 2 * (processes - perSource));
            for (const std::string& name : names) {
                EXPECT_TRUE(name[0] == 's' || name[0] == 't') << name;
                EXPECT_EQ(test::ReadWav(out + "/" + name).frames, frames) << name;
            }
        }
    }
}

// A size limit or a full disk is a write failure like any other: the file fails, nothing of it
// is left, the next file of the batch converts, and the exit status tells.
class WriteFailureTest : public SafetyCliTest {
protected:
    std::string big = dir / "big.wav", small = dir / "small.wav";
    void SetUp() override {
        WriteTones(big, 22050, 1, 22050 * 120);
        WriteTones(small, 8000, 1, 8000 / 5);
    }

    void ExpectFailedThenConverted(const std::string& out, const Result& r,
                                   const OutputFormatInfo& f) {
        const std::string name = std::string("small") + f.extension;
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.out, big + "\tConversion Failure\n" + small + "\t" + name + "\n");
        EXPECT_EQ(Names(out), std::set<std::string>{name}) << "nothing of the failed file";
        EXPECT_GT(fs::file_size(out + "/" + name), 0u);
    }
};

TEST_F(WriteFailureTest, FileSizeLimitForEveryFormat) {
    cli.SetFileSizeLimit(48 * 1024);
    for (const OutputFormatInfo* f : AvailableFormats()) {
        SCOPED_TRACE(f->name);
        const std::string out = dir / ("out-" + Lower(f->name));
        fs::create_directories(out);
        const Result r = Run({"-q", "-f", Lower(f->name), "-o", out, big, small});
        ExpectFailedThenConverted(out, r, *f);
    }
}

TEST_F(WriteFailureTest, FullDiskForEveryFormat) {
    const std::string out = dir / "small-disk";
    fs::create_directories(out);
    if (std::string why = MountTmpfs(out, 48, false); !why.empty())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << why << ")";
    Unmount unmount{out};
    for (const OutputFormatInfo* f : AvailableFormats()) {
        SCOPED_TRACE(f->name);
        for (const std::string& n : Names(out)) fs::remove(out + "/" + n);
        // One file after the other: beside the big file, the small one would find the disk full.
        const Result r = Run({"-q", "-j", "1", "-f", Lower(f->name), "-o", out, big, small});
        ExpectFailedThenConverted(out, r, *f);
    }
}

// Where each format's writing can break off: in its headers (Ogg's run past 2000 bytes), in the
// audio, and in what it writes last (an MP4 file's sample tables). Limits without a size are
// taken from the format's complete output.
TEST_F(WriteFailureTest, SizeLimitsWhereTheWritingBreaksOff) {
    const std::string in = dir / "ten.wav";
    WriteTones(in, 44100, 2, 44100 * 10);
    const struct {
        const char* format;
        unsigned long long bytes;  // 0: by the complete output
        double part;               // of the complete output
        unsigned long long less;   // bytes short of `part` of it
    } rows[] = {
        {"ogg", 2000, 0, 0},  {"ogg", 12000, 0, 0}, {"wma", 40000, 0, 0}, {"amr", 2000, 0, 0},
        {"awb", 2000, 0, 0},  {"aac", 0, 0.5, 0},   {"aac", 0, 1, 100},   {"m4a", 0, 0.5, 0},
        {"m4a", 0, 1, 100},   {"flac", 2000, 0, 0}, {"flac", 0, 0.5, 0},  {"flac", 0, 1, 100},
        {"opus", 2000, 0, 0}, {"opus", 0, 0.5, 0},  {"opus", 0, 1, 100},
    };
    for (const auto& row : rows) {
        const OutputFormatInfo* f = FindOutputFormatByName(row.format);
        if (!f || !IsAvailable(*f)) continue;
        unsigned long long limit = row.bytes;
        if (!limit) {
            const std::string full = dir / (std::string("full-") + row.format);
            if (!fs::exists(full)) {
                ASSERT_EQ(Run({"-q", "-f", row.format, "-o", full, in}).code, 0) << row.format;
            }
            const auto size = fs::file_size(full + "/ten" + f->extension);
            limit = static_cast<unsigned long long>(double(size) * row.part) - row.less;
        }
        SCOPED_TRACE(testing::Message() << row.format << " limit " << limit);
        const std::string out = dir / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        cli.SetFileSizeLimit(limit);
        const Result r = Run({"-q", "-f", row.format, "-o", out, in});
        cli.SetFileSizeLimit(0);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.out, in + "\tConversion Failure\n");
        EXPECT_TRUE(Names(out).empty()) << "nothing of the failed file";
    }
}

// Ctrl+C in the middle of a file, in every format: the file ends "Cancelled", the exit status
// is 130, nothing of it is left, and the older file of its name stays as it was.
TEST_F(SafetyCliTest, InterruptForEveryFormat) {
    // Five minutes of stereo at 48 kHz, resampled for WAV: none is done before the signal.
    const std::string in = dir / "long.wav";
    WriteTones(in, 48000, 2, 48000 * 300);
    for (const OutputFormatInfo* f : AvailableFormats()) {
        SCOPED_TRACE(f->name);
        const std::string out = dir / ("out-" + Lower(f->name));
        fs::create_directories(out);
        const std::string older = out + "/long" + f->extension;
        WriteFile(older, "an older file the user keeps");
        const pid_t pid =
            cli.Spawn({"--config", cli.Config(), "-q", "-f", Lower(f->name), "-o", out, "-s",
                       "TargetExistsOpt=22", "-s", "AutoDestWAVEncodingParam=0", "-s",
                       "WAVSampleRate=44100", in});
        auto started = [&] { return test::OpenFilesIn(pid, out) > 0; };
        for (int i = 0; i < 600 && !started(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(started());
        ::kill(pid, SIGINT);
        const Result r = cli.Wait(pid);
        EXPECT_EQ(r.code, 130);
        EXPECT_EQ(r.out, in + "\tCancelled\n");
        EXPECT_EQ(ReadFile(older), "an older file the user keeps");
        EXPECT_EQ(Names(out), std::set<std::string>{"long" + std::string(f->extension)})
            << "no temporary file is left behind";
    }
}

// A folder that cannot be written: the file fails with its message, nothing is written, and the
// source stays as it was.
// The sweep of leftovers takes nothing but this program's own temporaries of dead processes on
// this host: not user files that look alike, not another host's, not the file being converted.
TEST_F(SafetyCliTest, SweepOfLeftoversTakesNoUserFile) {
    const int child = test::DeadPid();
    ASSERT_GT(child, 0);
    const std::string dead = std::to_string(child);
    const std::string mark = ".brevimo-tmp-q7z4k.";
    const std::string tone = dir / "tone.wav";
    WriteTones(tone, 8000, 1, 800);
    const std::string bytes = ReadFile(tone);
    const std::vector<std::string> users = {".take.brevimo-30001.wav", "keep.wav",
                                            ".notes.brevimo-30002.txt",
                                            ".x" + mark + "other-host." + dead + ".mp3",
                                            ".y" + mark + ThisHostTag() + "." + dead + ".txt"};
    // An input of the run with the exact shape of a dead writer's temporary.
    const std::string ownShape = ".in" + mark + ThisHostTag() + "." + dead + ".wav";
    const std::string leftover = ".z" + mark + ThisHostTag() + "." + dead + ".mp3";
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        ScopedEnv env(kNamedTemporariesVariable, named);
        const std::string w = dir / (named ? "named" : "unnamed");
        fs::create_directories(w);
        for (const auto& n : users) WriteFile(w + "/" + n, bytes);
        WriteFile(w + "/" + ownShape, bytes);
        WriteFile(w + "/" + leftover, "half");
        Result r =
            Run({"-q", "-f", "mp3", "-o", w, w + "/.take.brevimo-30001.wav", w + "/" + ownShape});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        for (const auto& n : users) EXPECT_EQ(ReadFile(w + "/" + n), bytes) << n;
        EXPECT_EQ(ReadFile(w + "/" + ownShape), bytes);
        EXPECT_FALSE(fs::exists(w + "/" + leftover)) << "this host's dead writer's leftover";
        EXPECT_TRUE(fs::exists(w + "/.take.brevimo-30001.mp3"));
        // WAV beside the sources, overwrite: the run's own files stay.
        r = Run({"-q", "-f", "wav", "-s", "TargetExistsOpt=22", w + "/" + ownShape});
        EXPECT_EQ(ReadFile(w + "/" + ownShape), bytes);
    }
}

// Overwrite replaces old outputs, never a file of the run: song.wav's MP3 does not take
// song.mp3's place when song.mp3 is converted too.
TEST_F(SafetyCliTest, OverwriteNeverReplacesAnotherSourceOfTheRun) {
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string w = dir / (std::string("j") + jobs);
        fs::create_directories(w);
        WriteTones(w + "/song.wav", 8000, 1, 8000);
        ASSERT_EQ(Run({"-q", "-f", "mp3", "-o", w, w + "/song.wav"}).code, 0);
        const std::string mp3 = ReadFile(w + "/song.mp3");
        WriteTones(w + "/other.wav", 8000, 1, 800);
        WriteFile(w + "/other.mp3", "old output");
        Result r = Run({"-j", jobs, "-f", "mp3", "-o", w, "-s", "TargetExistsOpt=22",
                        w + "/song.mp3", w + "/song.wav", w + "/other.wav"});
        EXPECT_EQ(r.code, 1) << r.out << r.err;  // song.mp3 cannot be its own target
        EXPECT_EQ(ReadFile(w + "/song.mp3"), mp3);
        EXPECT_TRUE(fs::exists(w + "/song_1.mp3"));
        EXPECT_NE(ReadFile(w + "/other.mp3"), "old output");
        EXPECT_NE(r.out.find(w + "/song.wav\tsong_1.mp3\n"), std::string::npos) << r.out;
    }
}

TEST_F(SafetyCliTest, ReadOnlyOutputFolder) {
    const std::string in = dir / "s.wav";
    WriteTones(in, 8000, 1, 800);
    const std::string before = ReadFile(in);
    const std::string out = dir / "ro";
    fs::create_directories(out);
    Unmount unmount;
    if (::geteuid() != 0) {
        fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    } else {
        // Permissions do not stop root; a read-only file system does.
        if (std::string why = MountTmpfs(out, 64, true); !why.empty())
            GTEST_SKIP() << "running as root and no read-only tmpfs can be mounted (" << why << ")";
        unmount.folder = out;
    }
    const Result r = Run({"-q", "-o", out, "-s", "OutputFiles2MyDocuments=0", in});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, in + "\tFailed to create file \"" + out + "/s.mp3\"\n");
    EXPECT_TRUE(Names(out).empty());
    EXPECT_EQ(ReadFile(in), before);
    if (::geteuid() != 0) fs::permissions(out, fs::perms::owner_all);
}

// The output folder goes away while a file is written into it: that file fails, the folder is
// made again for the next one.
TEST_F(SafetyCliTest, OutputFolderRemovedDuringTheRun) {
    const std::string big = dir / "big.wav", small = dir / "small.wav";
    WriteTones(big, 44100, 2, 44100 * 40);
    WriteTones(small, 8000, 1, 800);
    const std::string out = dir / "out";
    fs::create_directories(out);
    // One at a time: the small file starts only after the folder is gone.
    const pid_t pid = cli.Spawn({"--config", cli.Config(), "-q", "-j", "1", "-o", out, big, small});
    bool writing = false;
    for (int i = 0; i < 2000 && !(writing = test::OpenFilesIn(pid, out) > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(writing);
    fs::remove_all(out);
    const Result r = cli.Wait(pid);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, big + "\tConversion Failure\n" + small + "\tsmall.mp3\n");
    EXPECT_EQ(Names(out), std::set<std::string>{"small.mp3"});
}

// Settings files that cannot be used never stop a run: the defaults stand in, a value out of its
// range is noted on stderr, and saving (from the window) replaces the file as a whole.
TEST_F(SafetyCliTest, UnusableSettingsFilesNeverStopARun) {
    const std::string in = dir / "s.wav";
    WriteTones(in, 8000, 1, 800);
    struct Case {
        const char* what;
        std::function<void(const std::string& config)> make;
        const char* note = nullptr;  // on stderr
    };
    const Case cases[] = {
        {"garbage",
         [](const std::string& c) {
             std::string junk;
             uint32_t x = 17;
             for (int i = 0; i < 4096; ++i) {
                 x = x * 1103515245 + 12345;
                 junk += static_cast<char>(x >> 24);
             }
             WriteFile(c, "[Options]\nOutputFormat=\x01\x02\n" + junk);
         }},
        {"a folder in its place", [](const std::string& c) { fs::create_directories(c + "/x"); }},
        {"unreadable",
         [](const std::string& c) {
             WriteFile(c, "[Options]\nOutputFormat=2000\n");
             fs::permissions(c, fs::perms::none);
         }},
        {"values out of range",
         [](const std::string& c) {
             WriteFile(c, "[Options]\nOutputFormat=1234\nAmplifyMp3Coeff=99999\n");
         },
         "OutputFormat=1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Permissions do not keep root out.
        if (::geteuid() == 0 && std::string(c.what) == "unreadable") continue;
        fs::remove_all(cli.Config());
        c.make(cli.Config());
        const std::string out = dir / "out";
        fs::remove_all(out);
        const Result r = Run({"-q", "-o", out, in});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, in + "\ts.mp3\n") << "the default format";
        if (c.note) {
            EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
        }
        fs::permissions(cli.Config(), fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace brevimo
