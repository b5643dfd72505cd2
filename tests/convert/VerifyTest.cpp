// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Verification of finished outputs: routines built on the real writers, one of which loses a
// chunk on its way to the file, judged by the driver with verification on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/PathUtils.h"
#include "convert/driver/DecoderStartup.h"
#include "convert/driver/Driver.h"
#include "convert/routines/ConversionRoutine.h"
#include "convert/routines/Verify.h"
#include "sources/AudioSource.h"
#include "support/TestSupport.h"
#include "writers/Mp3Writer.h"
#include "writers/OggWriter.h"
#include "writers/WavWriter.h"

namespace brevimo {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using NoShell = test::SilentShell;

// A stand-in for a format's routine on the real writer; it drops chunk `dropChunk` (1-based,
// 0 for none) as a writer with a lost buffer would, and reports success anyway.
class DroppingRoutine : public CConversionRoutine {
public:
    // dropChunk counts from 1, matching m_chunks after its pre-increment. A value of 0 never
    // matches, so nothing is dropped.
    DroppingRoutine(int format, int dropChunk) : m_format(format), m_drop(dropChunk) {}

protected:
    int RenderRate(const Settings&) const override { return 44100; }
    // The target keeps the source's rate and channel count at 16 bits with whole conditioning. The
    // WAV case opens the writer directly, and the MP3 case also keeps ctx.record for Finish.
    bool SetUp(const RoutineContext& ctx, CAudioSource& source, TargetFormat& target) override {
        target.sampleRate = source.GetSampleRate();
        target.channels = source.GetOutputChannels();
        target.bitsPerSample = 16;
        target.conditioning = Conditioning::kWhole;
        // The WAV path returns before m_record is set, so only MP3 runs touch the record's trimmed
        // flag.
        if (m_format == kFormatWav)
            return m_wav.Open(ctx.targetPath, target.channels == 2, 16, target.sampleRate);
        m_record = ctx.record;
        if (!m_mp3.Open(ctx.targetPath)) return false;
        m_mp3.SetInSampleRate(target.sampleRate);
        m_mp3.SetChannels(target.channels);
        m_mp3.SetBitrate(128);
        return m_mp3.Start();
    }
    bool WriteChunk(const PcmBlock& block) override {
        // The dropped chunk returns true, so the routine counts it as written and only
        // verification of the file can notice it is gone.
        if (++m_chunks == m_drop) return true;
        return m_format == kFormatWav ? m_wav.Write(block)
                                      : m_mp3.Write(block.Plane<const int16_t>(0),
                                                    block.Plane<const int16_t>(1), block.frames);
    }
    bool Finish() override {
        if (m_format == kFormatWav) return m_wav.Close();
        const bool ok = m_mp3.Close();
        // The flag is copied after Close, so it reflects the finished file.
        if (m_record) m_record->trimmed = m_mp3.WroteInfoFrame();
        return ok;
    }

private:
    // m_chunks counts calls to WriteChunk, including the dropped one.
    int m_format, m_drop, m_chunks = 0;
    CWavWriter m_wav;
    CMp3Writer m_mp3;
    CPcmRecord* m_record = nullptr;
};

// Music-like stereo: two detuned partials and a decaying noise burst every half second.
void WriteMusic(const std::string& path, int rate, int frames) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    // The noise comes from a fixed seed stepped by a linear congruential generator, so every run
    // writes the same file.
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        noise = noise * 1664525u + 1013904223u;
        // The exponential starts at 1 at each half second and decays from there. Meanwhile noise
        // >> 16 over 32768, minus 1, spans -1 to just under 1.
        const double burst =
            std::exp(-8.0 * std::fmod(t, 0.5)) * (static_cast<double>(noise >> 16) / 32768.0 - 1.0);
        const double l = 0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 331 * t);
        const double r = 0.3 * std::sin(2 * M_PI * 277 * t) + 0.2 * burst;
        // The left peak stays within 12000 × (0.3 + 0.2 + 0.2) = 8400 and the right within 12000 ×
        // 0.5 = 6000, both inside int16 range.
        pcm[2 * static_cast<size_t>(i)] = static_cast<int16_t>(12000 * (l + 0.2 * burst));
        pcm[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(12000 * r);
    }
    test::WriteWav(path, rate, 2, pcm);
}

TEST(Verify, LostChunkEndsAsVerificationFailureAndKeepsTheOldTarget) {
    ASSERT_EQ(StartDecoders(""), DecoderStart::kReady);
    struct Stop {
        // The destructor stops the decoders even when an ASSERT leaves the test early.
        ~Stop() { StopDecoders(); }
    } stop;
    TempDir dir;
    const std::string input = dir / "in.wav";
    // Four seconds at 44100 Hz is 176400 stereo frames.
    WriteMusic(input, 44100, 44100 * 4);

    struct Case {
        int format;
        int dropChunk;  // 0: the routine is faithful
    };
    // Early, middle and the last (partial) chunk of a 4 s file.
    const Case cases[] = {{kFormatWav, 0}, {kFormatWav, 3}, {kFormatWav, 154},
                          {kFormatMp3, 0}, {kFormatMp3, 3}, {kFormatMp3, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " drop " << c.dropChunk);
        Settings settings;
        settings.OutputFormat = c.format;
        // The existing output file is the target itself. A failed verification must leave it as it
        // was.
        settings.TargetExistsOpt = kExistsOverwrite;  // the old file is the target itself
        NoShell shell;
        CConversionDriver driver(settings, shell);
        driver.verify = true;
        // Every type code the driver looks up gets the dropping routine. A fresh DroppingRoutine
        // per conversion restarts the chunk count at zero.
        driver.SetRoutineLookup([&](int) {
            return ConvertRoutine([&](const RoutineContext& ctx) {
                return DroppingRoutine(c.format, c.dropChunk).Run(ctx);
            });
        });
        FileEntry entry;
        entry.path = input;
        entry.typeCode = GetInputTypeCode(input);
        entry.outputPath = dir / (c.format == kFormatWav ? "old.wav" : "old.mp3");
        WriteFile(entry.outputPath, "the user's old file");
        test::RecordingProgress progress;
        const std::string target = entry.outputPath;
        const std::string status = driver.ConvertPrepared(entry, 1, progress).text;
        // A faithful run must report the target's file name and replace the old content.
        if (c.dropChunk == 0) {
            EXPECT_EQ(status, FileNameOf(target));
            EXPECT_NE(ReadFile(target), "the user's old file");
        } else {
            // A lost chunk must produce the verification-failure status, clear the entry's output
            // path, keep the old file's content and leave no temporary target behind.
            EXPECT_EQ(status, kStatusVerifyFailure);
            EXPECT_TRUE(entry.outputPath.empty());
            EXPECT_EQ(ReadFile(target), "the user's old file");
            EXPECT_FALSE(FileExists(TemporaryTargetFor(target)));
        }
    }
}

// Vorbis decodes to exactly what was encoded, however short: the count must match to the
// frame, one frame more or fewer in the output fails.
TEST(Verify, OggLengthsAreExact) {
    ASSERT_EQ(StartDecoders(""), DecoderStart::kReady);
    struct Stop {
        ~Stop() { StopDecoders(); }
    } stop;
    TempDir dir;
    struct Case {
        int rate, channels, frames;
    };
    // The frame counts include lengths that are not a multiple of any common chunk size. For
    // example, 4 × 48000 + 17 = 192017.
    const Case cases[] = {{22050, 2, 2205},          {22050, 2, 22050}, {44100, 2, 4410},
                          {44100, 2, 44100},         {44100, 1, 66150}, {48000, 2, 86400},
                          {48000, 2, 4 * 48000 + 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.frames);
        const std::string path = dir / "out.ogg";
        COggWriter writer;
        ASSERT_TRUE(writer.Open(path));
        // The bit rate is 32000 per channel.
        ASSERT_TRUE(writer.SetEncoding(c.rate, c.channels, 32000 * c.channels));
        ASSERT_TRUE(writer.WriteHeaders(1));
        // As written, one frame short of it, and with one frame more.
        CPcmRecord exact, shorter, longer;
        const PcmFormat format{c.rate, c.channels, SampleFormat::kS16};
        // All three records start with the same format, so they differ only in the frames they
        // take.
        for (CPcmRecord* r : {&exact, &shorter, &longer}) r->Begin(format);
        std::vector<int16_t> left(CAudioSource::kChunkFrames), right(left.size());
        for (int at = 0; at < c.frames; at += CAudioSource::kChunkFrames) {
            const int n = std::min(CAudioSource::kChunkFrames, c.frames - at);
            for (int i = 0; i < n; ++i) {
                const double t = static_cast<double>(at + i) / c.rate;
                left[static_cast<size_t>(i)] =
                    static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440 * t));
                right[static_cast<size_t>(i)] =
                    static_cast<int16_t>(9000 * std::sin(2 * M_PI * 550 * t));
            }
            // Mono output passes no right plane.
            const int16_t* r = c.channels == 2 ? right.data() : nullptr;
            ASSERT_TRUE(writer.Write(left.data(), r, n));
            exact.Take(WrapPlanes(format, n, left.data(), r));
            // The shorter record loses one frame from the final chunk only.
            shorter.Take(WrapPlanes(format, at + n == c.frames ? n - 1 : n, left.data(), r));
            longer.Take(WrapPlanes(format, n, left.data(), r));
        }
        // After the loop the longer record gets one more frame than the writer received.
        longer.Take(WrapPlanes(format, 1, left.data(), right.data()));
        // A zero-frame write comes before Close, and the test requires it to succeed.
        ASSERT_TRUE(writer.Write(nullptr, nullptr, 0));
        ASSERT_TRUE(writer.Close());

        std::string why;
        EXPECT_TRUE(VerifyOutput(path, exact, kFormatOgg, DefaultSourceMakers(), &why)) << why;
        EXPECT_FALSE(VerifyOutput(path, shorter, kFormatOgg, DefaultSourceMakers(), &why));
        EXPECT_FALSE(VerifyOutput(path, longer, kFormatOgg, DefaultSourceMakers(), &why));
        // `why` holds the message from the last call, the longer case, which names the decoded
        // count and the one-higher written count.
        EXPECT_EQ(why, "decoded " + std::to_string(c.frames) + " frames where " +
                           std::to_string(c.frames + 1) + " were written");
    }
}

// Without a record of what was written nothing can be verified, and the output fails.
TEST(Verify, NothingRecordedFails) {
    TempDir dir;
    const std::string wav = dir / "x.wav";
    // One second of 8000 Hz music. The file is valid, so only the empty record can cause the
    // failure.
    WriteMusic(wav, 8000, 8000);
    CPcmRecord empty;
    std::string why;
    EXPECT_FALSE(VerifyOutput(wav, empty, kFormatWav, DefaultSourceMakers(), &why));
    // Even this failure must give a reason.
    EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace brevimo
