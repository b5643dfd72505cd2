// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AMR and AMR-WB inputs recorded with discontinuous transmission, as phones record, through the
// real brevimo-cli: every 20 ms frame of the file, silence descriptors and "no data" frames
// included, is 20 ms of sound in the list and in the converted file. And damaged AMR files: each
// gets a status, keeps its bytes and converts to its whole frames or to nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "convert/driver/FileList.h"
#include "support/CliRunner.h"
#include "support/DebianPackages.h"
#include "support/TestSupport.h"
#include "writers/AmrDecode.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr int kRate = 44100;

std::vector<int16_t> Tone(int rate, double seconds, double hz) {
    std::vector<int16_t> v(size_t(std::lround(seconds * rate)));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = int16_t(std::lrint(8000 * std::sin(2 * M_PI * hz * double(i) / rate)));
    return v;
}

void Append(std::vector<int16_t>& to, const std::vector<int16_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// A pause of a phone call: not digital silence but faint room noise (about -66 dBFS).
std::vector<int16_t> RoomNoise(int rate, double seconds, std::mt19937& random) {
    std::normal_distribution<double> noise(0, 16);
    std::vector<int16_t> v(size_t(std::lround(seconds * rate)));
    for (auto& s : v) s = int16_t(std::lrint(noise(random)));
    return v;
}

// Words spoken by a person (the channel names of a Debian package's speaker test), each followed
// by a long pause, at the recording's own rate; empty when the package cannot be had.
std::vector<int16_t> PhoneCall(int& rate, std::string& reason) {
    const test::PackageFiles words = test::DebianPackageFiles("alsa-utils", {".wav"});
    reason = words.reason;
    std::vector<int16_t> call;
    std::mt19937 random(5);
    const double pauses[] = {4.0, 2.5, 6.0};
    int taken = 0;
    for (const std::string& path : words.files) {
        const std::string name = fs::path(path).filename();
        if (name != "Front_Center.wav" && name != "Front_Left.wav" && name != "Rear_Right.wav")
            continue;
        const test::DecodedWav w = test::ReadWav(path);
        if (w.channels != 1 || (rate && w.samplerate != rate)) continue;
        rate = w.samplerate;
        Append(call, w.samples);
        Append(call, RoomNoise(rate, pauses[taken++], random));
    }
    if (taken != 3) {
        if (reason.empty()) reason = "alsa-utils lacks its three mono voice files";
        return {};
    }
    return call;
}

class AmrInputCliTest : public ::testing::Test {
protected:
    TempDir dir;
    test::CliRunner runner{dir.path()};

    // The line `brevimo-cli -l` prints for path.
    std::string Listed(const std::string& path) {
        const test::CliResult r = runner.Run({"-l", path});
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
};

TEST_F(AmrInputCliTest, PausesWrittenWithDtxKeepTheirLength) {
    struct Recording {
        std::string name;
        int rate;
        std::vector<int16_t> samples;
        int minSilentFrames;  // of the pauses, at least this many become SID or "no data"
    };
    std::vector<Recording> recordings;
    {
        // Five seconds: a tone, three seconds of digital silence, another tone.
        std::vector<int16_t> v = Tone(kRate, 1, 440);
        Append(v, std::vector<int16_t>(size_t(3 * kRate), 0));
        Append(v, Tone(kRate, 1, 660));
        recordings.push_back({"tone-pause-tone", kRate, v, 100});
    }
    int callRate = 0;
    std::string skipped;
    std::vector<int16_t> call = PhoneCall(callRate, skipped);
    if (!call.empty()) recordings.push_back({"phone-call", callRate, call, 300});

    for (const Recording& rec : recordings) {
        const std::string wav = dir / (rec.name + ".wav");
        test::WriteWav(wav, rec.rate, 1, rec.samples);
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(rec.name + (wide ? " wide-band" : " narrow-band"));
            const std::string format = wide ? "awb" : "amr";
            const std::string out = dir / ("amr-" + format);
            // Verified as it is written: read back through our own input path, the output holds
            // every frame that was encoded.
            const test::CliResult made = runner.Run({"-q", "--verify", "-f", format, "-o", out,
                                                     "-s", "AMRDTX=1", "-s", "AWBDTX=1", wav});
            ASSERT_EQ(made.code, 0) << made.err;
            const std::string file = out + "/" + rec.name + "." + format;

            // The file as a phone writes it: speech, silence descriptors and "no data" frames.
            const test::AmrFrames f = test::ParseAmr(file);
            ASSERT_TRUE(f.ok);
            ASSERT_EQ(f.wide, wide);
            const auto silent = std::count_if(f.types.begin(), f.types.end(), [&](int t) {
                return t == 15 || t == (wide ? 9 : 8);
            });
            EXPECT_GE(silent, rec.minSilentFrames);
            const size_t frames = f.types.size();
            EXPECT_NEAR(double(frames), double(rec.samples.size()) / rec.rate * 50, 2.0);

            // Listed with the length of all its frames.
            const uint32_t seconds = uint32_t(frames / 50);
            const std::string listed = Listed(file);
            EXPECT_EQ(listed.rfind(file + "\t" + DurationText(seconds) + "\t", 0), 0u) << listed;
            EXPECT_NE(listed.find(wide ? "\t16000 Hz\tMono\n" : "\t8000 Hz\tMono\n"),
                      std::string::npos)
                << listed;

            // Converted to 20 ms of sound per frame: the opencore decoders' own samples, frame
            // for frame, comfort noise in the pauses.
            const std::string back = dir / ("back-" + format);
            const test::CliResult r = runner.Run({"-q", "-f", "wav", "-o", back, file});
            ASSERT_EQ(r.code, 0) << r.err;
            const test::DecodedWav w = test::ReadWav(back + "/" + rec.name + ".wav");
            EXPECT_EQ(w.samplerate, wide ? 16000 : 8000);
            EXPECT_EQ(w.channels, 1);
            EXPECT_EQ(w.samples.size(), frames * (wide ? 320 : 160));
            const test::AmrAudio decoded = test::DecodeAmrFrames(file);
            ASSERT_TRUE(decoded.ok);
            EXPECT_TRUE(w.samples == decoded.samples);
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "no phone call recording: " << skipped;
}

// The byte offset of each frame of a storage file (parsed as test::ParseAmr does), and its end.
std::vector<size_t> FrameOffsets(const std::string& bytes, bool wide) {
    std::vector<size_t> at;
    size_t pos = wide ? 9 : 6;
    while (pos < bytes.size()) {
        at.push_back(pos);
        pos += size_t(test::AmrFrameBytes(wide, (uint8_t(bytes[pos]) >> 3) & 0x0F));
    }
    at.push_back(pos);
    return at;
}

// Damaged files of both bands, cut or altered from a real DTX recording: each is listed (or named
// as not loaded), converts to a WAV of exactly its whole frames before the damage, or fails with
// a status and leaves nothing; no source changes.
TEST_F(AmrInputCliTest, DamagedFilesGiveTheirWholeFramesOrAStatus) {
    std::vector<int16_t> v = Tone(kRate, 1, 440);
    Append(v, std::vector<int16_t>(size_t(2 * kRate), 0));
    Append(v, Tone(kRate, 1, 660));
    test::WriteWav(dir / "memo.wav", kRate, 1, v);

    struct Case {
        std::string name;
        std::string bytes;
        long frames;  // whole frames read; -1: none while the file holds more, the conversion fails
    };
    std::vector<Case> cases;
    for (const bool wide : {false, true}) {
        const std::string format = wide ? "awb" : "amr";
        const test::CliResult made = runner.Run({"-q", "-f", format, "-o", dir / "made", "-s",
                                                 "AMRDTX=1", "-s", "AWBDTX=1", dir / "memo.wav"});
        ASSERT_EQ(made.code, 0) << made.err;
        const std::string good = ReadFile(dir / ("made/memo." + format));
        const std::vector<size_t> at = FrameOffsets(good, wide);
        const long n = long(at.size()) - 1;
        ASSERT_GT(n, 150);
        const std::string magic = good.substr(0, at[0]);
        auto with = [&](size_t frame, char header) {
            std::string b = good;
            b[at[frame]] = header;
            return b;
        };
        std::vector<Case> band = {
            {"whole", good, n},
            {"magic-only", magic, 0},
            {"cut-inside-the-last-frame", good.substr(0, good.size() - 3), n - 1},
            {"cut-after-a-header-byte", good.substr(0, at[40] + 1), 40},
            {"cut-inside-the-first-frame", good.substr(0, at[0] + 4), -1},
            {"reserved-type-first", with(0, char((wide ? 10 : 9) << 3 | 4)), -1},
            {"huge-no-data-run", good + std::string(90000, char(15 << 3 | 4)), n + 90000},
        };
        for (int type = wide ? 10 : 9; type <= (wide ? 13 : 14); ++type)
            band.push_back(
                {"reserved-type-" + std::to_string(type), with(100, char(type << 3 | 4)), 100});
        // Bad speech and silence frames (quality bit clear) are concealed, each its 20 ms.
        std::string bad = good;
        for (long i = 0; i < n; i += 3) bad[at[size_t(i)]] = char(bad[at[size_t(i)]] & ~4);
        band.push_back({"quality-bit-clear", bad, n});
        // A wide-band frame lost on the way is a header byte of its own, concealed as 20 ms.
        if (wide) {
            std::string lost = good;
            lost.insert(at[50], 1, char(14 << 3 | 4));
            band.push_back({"lost-frame", lost, n + 1});
        }
        // Bits flipped inside the frames, their headers kept.
        std::string flipped = good;
        std::mt19937 random(11);
        for (int k = 0; k < 300; ++k) {
            const size_t i = std::uniform_int_distribution<size_t>(0, size_t(n) - 1)(random);
            if (at[i + 1] - at[i] < 2) continue;
            flipped[at[i] + 1 + random() % (at[i + 1] - at[i] - 1)] ^= char(1 << (random() % 8));
        }
        band.push_back({"bits-flipped", flipped, n});
        for (Case& c : band) {
            c.name += "." + format;
            cases.push_back(c);
        }
    }
    // A multi-channel file without channels is nobody's to read.
    cases.push_back({"no-channels.amr", std::string("#!AMR_MC1.0\n\0\0\0\0", 16) + "\x3C", -1});

    fs::create_directories(dir / "in");
    for (const Case& c : cases) WriteFile(dir / ("in/" + c.name), c.bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / ("in/" + c.name);
        const test::CliResult list = runner.Run({"-l", path});
        EXPECT_EQ(list.err.find("Sanitizer"), std::string::npos) << list.err;
        if (c.frames >= 0) {
            EXPECT_EQ(list.code, 0) << list.err;
            EXPECT_EQ(list.out.rfind(path + "\t" + DurationText(uint32_t(c.frames / 50)) + "\t", 0),
                      0u)
                << list.out;
        }
        const std::string out = dir / ("out-" + c.name);
        const test::CliResult r = runner.Run({"-q", "-f", "wav", "-o", out, path});
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        const std::string wav = out + "/" + fs::path(c.name).stem().string() + ".wav";
        if (c.frames < 0) {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out.rfind(path + "\t", 0), 0u) << r.out;
            EXPECT_EQ(r.out.find(".wav"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(wav));
        } else {
            EXPECT_EQ(r.code, 0) << r.out << r.err;
            const bool wide = fs::path(c.name).extension() == ".awb";
            EXPECT_EQ(test::ReadWav(wav).samples.size(), size_t(c.frames) * (wide ? 320 : 160));
        }
        EXPECT_EQ(ReadFile(path), c.bytes);
    }
}

}  // namespace
}  // namespace brevimo
