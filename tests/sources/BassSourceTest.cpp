// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The decode-layer source over files made by the real encoders, against an independent decode.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "convert/driver/DecoderStartup.h"
#include "platform/DecodeFixtures.h"
#include "sources/BassSource.h"
#include "sources/SourceFactory.h"
#include "sources/ReaderTestSupport.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::ReadInto;

namespace fs = std::filesystem;
using test::DecodeWithFfmpeg;
using test::ReadFile;
using test::RunProgram;
using test::TempDir;
using test::WriteFile;

constexpr int kRate = 44100;
constexpr int kFrames = 110250;  // 2.5 seconds

// Everything a source delivers, interleaved like the file (one or two channels), 8-bit
// samples widened the way FFmpeg widens them.
struct Decoded {
    std::vector<int16_t> pcm;
    int channels = 0;
    std::vector<int> chunkFrames;
};

// Drains the source until a Read delivers nothing and interleaves left and right back into one
// vector. An 8-bit sample is an unsigned byte centred on 128 and scaled by 256, so 0 becomes
// -32768, 128 becomes 0 and 255 becomes 32512.
Decoded ReadAll(CAudioSource& s) {
    Decoded d;
    d.channels = s.GetOutputChannels();
    const bool eight = s.GetBitsPerSample() == 8;
    // 2304 bytes per channel hold 1152 samples of 16 bits or 2304 of 8 bits.
    std::vector<uint8_t> left(2304), right(2304);
    for (;;) {
        const int n = ReadInto(s, left.data(), right.data());
        // Zero and negative counts both end the loop, so a failing Read ends the drain like an end
        // of stream.
        if (n < 1) break;
        d.chunkFrames.push_back(n);
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < d.channels; ++c) {
                const uint8_t* buf = c == 0 ? left.data() : right.data();
                int16_t v;
                if (eight) {
                    v = static_cast<int16_t>((buf[i] - 128) * 256);
                } else {
                    // The buffer is bytes with no alignment promise, so the 16-bit sample is
                    // copied out in host order rather than read through a cast pointer.
                    std::memcpy(&v, buf + i * 2, 2);
                }
                d.pcm.push_back(v);
            }
        }
    }
    return d;
}

// Largest difference between our channels 0/1 and the reference's, over the frames both have.
int MaxDifference(const Decoded& ours, const std::vector<int16_t>& ref, int refChannels) {
    // Only frames both decodes hold are compared, so a length mismatch never reads past either
    // vector; the lengths are checked separately by the caller.
    const size_t frames =
        std::min(ours.pcm.size() / ours.channels, ref.size() / static_cast<size_t>(refChannels));
    int worst = 0;
    // Channel c of ours is compared with channel c of the reference frame; the result is 0 when no
    // frames overlap.
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < ours.channels; ++c)
            worst = std::max(worst,
                             std::abs(ours.pcm[i * ours.channels + c] - ref[i * refChannels + c]));
    return worst;
}

// Each test starts the decoders afresh and writes a 2.5 s stereo 16-bit tone at 44100 Hz that most
// encoders below take as input.
class BassSourceTest : public ::testing::Test {
public:  // the format table's makers use the helpers
    TempDir dir;
    std::string tone;

    void SetUp() override {
        // Both the decoder start and the SoundFont must succeed, or MIDI and every plugin format
        // would fail later for an unrelated reason.
        ASSERT_EQ(StartDecoders(test::ProgramBinFolder()), DecoderStart::kReady);
        ASSERT_NE(InstallDefaultSoundFont(test::ProgramBinFolder()), 0);
        tone = dir / "tone.wav";
        test::WriteTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2, kFrames);
    }
    // Pairs every StartDecoders, including the restart done inside a test.
    void TearDown() override { StopDecoders(); }

    // A failed run is an EXPECT, not an ASSERT, so the path comes back even when the encoder
    // failed and the later Open reports the missing file.
    std::string Encode(const std::vector<std::string>& argv, const std::string& out) {
        EXPECT_EQ(RunProgram(argv), 0) << argv[0] << " " << out;
        return out;
    }
    std::string Ffmpeg(const std::string& name, std::vector<std::string> args,
                       const std::string& input = {}) {
        // The input comes first so that every argument after it applies to the output; the title
        // and artist metadata go in last, just before the output path.
        std::vector<std::string> argv = {"ffmpeg", "-v", "quiet",
                                         "-y",     "-i", input.empty() ? tone : input};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"-metadata", "title=Tone Title", "-metadata", "artist=Tone Artist",
                                 dir / name});
        return Encode(argv, dir / name);
    }
};

struct FormatCase {
    std::string name;
    std::function<std::string(BassSourceTest&)> make;
    int rate, channels, bits;
    int kind;
    // Largest absolute sample difference allowed per channel; 0 means bit-exact with FFmpeg.
    int maxDifference;  // against FFmpeg's decode
    // Whether the encoder keeps the metadata in that container decides this, not whether it was
    // passed.
    bool tagged;        // carries "Tone Title" by "Tone Artist"
};

TEST_F(BassSourceTest, EveryFormatOpensAndMatchesAnIndependentDecode) {
    using T = BassSourceTest;
    const std::string title = "Tone Title", artist = "Tone Artist";
    const FormatCase cases[] = {
        {"mp3",
         [&](T& t) {
             // LAME writes its own ID3 tags from the title, artist and track number options.
             return t.Encode({"lame", "--quiet", "-b", "128", "--tt", title, "--ta", artist, "--tn",
                              "3", t.tone, t.dir / "a.mp3"},
                             t.dir / "a.mp3");
         },
         kRate, 2, 16, CBassSource::kMp3Stream, 2, true},
        {"mp2",
         [](T& t) {
             return t.Ffmpeg("a.mp2", {"-c:a", "mp2", "-b:a", "192k"});
         },
         kRate, 2, 16, CBassSource::kStream, 2, false},
        {"ogg",
         [&](T& t) {
             return t.Encode({"oggenc", "-Q", "-q", "3", "-t", title, "-a", artist, "-N", "3", "-o",
                              t.dir / "a.ogg", t.tone},
                             t.dir / "a.ogg");
         },
         kRate, 2, 16, CBassSource::kStream, 1, true},  // libvorbis and FFmpeg round apart
        {"wav", [](T& t) { return t.tone; }, kRate, 2, 16, CBassSource::kStream, 0, false},
        {"wav 8-bit",
         [](T& t) {
             test::WriteTone(t.dir / "u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1,
                             kFrames / 2);
             return t.dir / "u8.wav";
         },
         22050, 1, 8, CBassSource::kStream, 0, false},
        // ffmpeg writes the title and artist into a RIFF INFO list.
        {"wav 24-bit",
         [](T& t) {
             return t.Ffmpeg("s24.wav", {"-c:a", "pcm_s24le"});
         },
         kRate, 2, 16, CBassSource::kStream, 0, true},
        {"wav float",
         [](T& t) {
             return t.Ffmpeg("flt.wav", {"-c:a", "pcm_f32le"});
         },
         kRate, 2, 16, CBassSource::kStream, 0, true},
        {"aiff",
         [](T& t) {
             test::WriteTone(t.dir / "a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 48000, 2, 120000);
             return t.dir / "a.aiff";
         },
         48000, 2, 16, CBassSource::kStream, 0, false},
        {"flac",
         [&](T& t) {
             return t.Encode({"flac", "-s", "-f", "-T", "TITLE=" + title, "-T", "ARTIST=" + artist,
                              "-o", t.dir / "a.flac", t.tone},
                             t.dir / "a.flac");
         },
         kRate, 2, 16, CBassSource::kStream, 0, true},
        {"wavpack",
         [&](T& t) {
             return t.Encode({"wavpack", "-q", "-y", "-w", "Title=" + title, "-w",
                              "Artist=" + artist, t.tone, "-o", t.dir / "a.wv"},
                             t.dir / "a.wv");
         },
         kRate, 2, 16, CBassSource::kStream, 0, true},
        {"wma",
         [](T& t) {
             return t.Ffmpeg("a.wma", {"-c:a", "wmav2", "-b:a", "128k"});
         },
         kRate, 2, 16, CBassSource::kStream, 0, true},
        {"aac in mp4",
         [](T& t) {
             return t.Ffmpeg("a.m4a", {"-c:a", "aac", "-b:a", "128k"});
         },
         kRate, 2, 16, CBassSource::kStream, 0, true},
        {"aac adts",
         [](T& t) {
             return t.Ffmpeg("a.aac", {"-c:a", "aac", "-b:a", "128k"});
         },
         kRate, 2, 16, CBassSource::kStream, 0, false},
        {"alac",
         [](T& t) {
             return t.Ffmpeg("alac.m4a", {"-c:a", "alac"});
         },
         kRate, 2, 16, CBassSource::kStream, 0, true},
        {"ac3",
         [](T& t) {
             return t.Ffmpeg("a.ac3", {"-c:a", "ac3", "-b:a", "192k"});
         },
         kRate, 2, 16, CBassSource::kStream, 0, false},
        {"adx",
         [](T& t) {
             return t.Ffmpeg("a.adx", {"-c:a", "adpcm_adx"});
         },
         kRate, 2, 16, CBassSource::kStream, 0, false},
        {"speex",
         [](T& t) {
             return t.Ffmpeg("a.spx", {"-ar", "16000", "-ac", "1", "-c:a", "libspeex"});
         },
         16000, 1, 16, CBassSource::kStream, 0, true},
        {"tta",
         [](T& t) {
             return t.Ffmpeg("a.tta", {"-c:a", "tta"});
         },
         kRate, 2, 16, CBassSource::kStream, 0, false},
    };
    // Each case builds its file through the fixture, then checks the facts, the samples against
    // FFmpeg, position, length and tags.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(*this);
        CBassSource s;
        ASSERT_EQ(s.Open(path, 0), 1);
        EXPECT_EQ(s.GetKind(), c.kind);
        EXPECT_EQ(s.GetSampleRate(), c.rate);
        EXPECT_EQ(s.GetChannels(), c.channels);
        EXPECT_EQ(s.GetOutputChannels(), c.channels);
        EXPECT_EQ(s.GetBitsPerSample(), c.bits);
        // The duration is whole seconds, so the 2.5 s tone reports 2, as the 2.75 s AIFF of 120000
        // frames at 48000 Hz does.
        EXPECT_EQ(s.GetDuration(), 2);
        // The bit rate is the file's size over the playing time.
        const double seconds = 2.5;
        // For example a WAV of about 441,000 bytes gives 441000 × 8 / 1000 / 2.5, about 1411
        // kbit/s; the bound allows 3 % plus one.
        const double expected = static_cast<double>(fs::file_size(path)) * 8 / 1000 / seconds;
        EXPECT_NEAR(s.GetBitrate(), expected, expected * 0.03 + 1);

        const Decoded ours = ReadAll(s);
        const std::vector<int16_t> ref = DecodeWithFfmpeg(path);
        ASSERT_FALSE(ref.empty());
        // Frame counts must agree exactly even where sample values may differ by maxDifference.
        EXPECT_EQ(ours.pcm.size() / c.channels, ref.size() / c.channels);
        EXPECT_LE(MaxDifference(ours, ref, c.channels), c.maxDifference);
        // The length covers what was delivered, and the position followed every chunk.
        EXPECT_EQ(s.GetPosition(), ours.pcm.size() / c.channels * c.channels * (c.bits / 8));
        EXPECT_NEAR(static_cast<double>(s.GetLength()), static_cast<double>(s.GetPosition()),
                    static_cast<double>(s.GetPosition()) * 0.02);

        TagRecord tags;
        // Pre-filled with "-" so that an untagged file is seen to leave the record untouched.
        tags.title = tags.artist = "-";
        EXPECT_EQ(s.GetTags(tags), c.tagged);
        if (c.tagged) {
            EXPECT_EQ(tags.title, title);
            EXPECT_EQ(tags.artist, artist);
        } else {
            EXPECT_EQ(tags.title, "-");
        }
        s.Close();
        // The second Close must be harmless on an already closed source.
        s.Close();
    }
}

}  // namespace
}  // namespace brevimo

namespace brevimo {
namespace {

// An ID3v2.3 block of 10 + body bytes: one title frame, then padding.
std::string Id3v2Block(size_t body, const std::string& title) {
    // An ID3v2.3 frame: four-letter ID, a 4-byte big-endian size that counts the encoding byte
    // plus the text, two flag bytes, then the text.
    std::string frame = "TIT2";
    const uint32_t size = static_cast<uint32_t>(title.size() + 1);
    frame += {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
              static_cast<char>(size >> 8), static_cast<char>(size)};
    frame += std::string(2, '\0');  // flags
    frame += '\0';                  // Latin-1
    frame += title;
    std::string tag = "ID3";
    // Version 3, revision 0, no flags, then the body size in four 7-bit groups; a body of 4096
    // gives 0, 0, 0x20, 0.
    tag += {'\x03',
            '\0',
            '\0',
            static_cast<char>((body >> 21) & 0x7F),
            static_cast<char>((body >> 14) & 0x7F),
            static_cast<char>((body >> 7) & 0x7F),
            static_cast<char>(body & 0x7F)};
    tag += frame;
    // Zero bytes after the frame serve as padding up to the declared size.
    tag.resize(10 + body, '\0');
    return tag;
}

TEST_F(BassSourceTest, Mp3ChannelModeComesFromTheFirstFrameHeader) {
    // LAME's mode switch against the expected mode number: stereo 0, joint 1, dual 2, mono 3; free
    // format gives 4.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"-m", "s"}, 0},
        {{"-m", "j"}, 1},
        {{"-m", "d"}, 2},
        {{"-m", "m"}, 3},
        {{"--freeformat", "-b", "256"}, 4},  // free format: the bit rate index is 0
    };
    int n = 0;
    for (const auto& [options, mode] : cases) {
        SCOPED_TRACE(mode);
        // A new file name per case so no case reads a file left by another.
        const std::string path = dir / ("m" + std::to_string(n++) + ".mp3");
        std::vector<std::string> argv = {"lame", "--quiet"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {tone, path});
        Encode(argv, path);
        CBassSource s;
        ASSERT_EQ(s.Open(path, 0), 1);
        EXPECT_EQ(s.GetChannelMode(), mode);
        // Only the mono mode gives one channel; dual channel still counts as two.
        EXPECT_EQ(s.GetChannels(), mode == 3 ? 1 : 2);
    }
}

TEST_F(BassSourceTest, Mp3BehindALargeId3v2BlockAndWithId3v1) {
    const std::string bare = Encode(
        {"lame", "--quiet", "-m", "m", "--id3v1-only", "--tt", "Old Title", tone, dir / "b.mp3"},
        dir / "b.mp3");
    // 4096 body bytes plus the 10-byte header make the 4106 bytes the source must hand back as the
    // ID3v2 block.
    const std::string block = Id3v2Block(4096, "Tagged");
    const std::string path = dir / "tagged.mp3";
    WriteFile(path, block + ReadFile(bare));
    const std::string bytes = ReadFile(path);

    CBassSource s;
    ASSERT_EQ(s.Open(path, 0), 1);
    EXPECT_EQ(s.GetChannelMode(), 3);
    int size = -1;
    const uint8_t* v2 = s.GetId3v2Tag(&size);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(size, 4106);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v2), 4106), bytes.substr(0, 4106));
    const uint8_t* v1 = s.GetId3v1Tag();
    ASSERT_NE(v1, nullptr);
    // The ID3v1 block is the file's last 128 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v1), 128),
              bytes.substr(bytes.size() - 128));
    EXPECT_EQ(s.GetId3v1Tag(), v1);  // copied once, kept until Close

    // The text tags come through unchanged; ID3v2 wins over ID3v1.
    TagRecord tags;
    EXPECT_TRUE(s.GetTags(tags));
    EXPECT_EQ(tags.title, "Tagged");

    // The same bytes named .mp2: a plain stream, no ID3 blocks, no channel mode.
    const std::string mp2 = dir / "tagged.mp2";
    // Same content under another extension, to show the MP3 handling follows the name.
    fs::copy_file(path, mp2);
    CBassSource other;
    ASSERT_EQ(other.Open(mp2, 0), 1);
    EXPECT_EQ(other.GetKind(), CBassSource::kStream);
    EXPECT_EQ(other.GetChannelMode(), 4);
    EXPECT_EQ(other.GetId3v1Tag(), nullptr);
    EXPECT_EQ(other.GetId3v2Tag(&size), nullptr);
    // A null block also sets the size to 0, overwriting the -1 left from before.
    EXPECT_EQ(size, 0);

    // Closing drops the copies but keeps the facts until the next Open.
    s.Close();
    // Close drops the tag copies, while channel mode and sample rate stay readable until the next
    // Open.
    EXPECT_EQ(s.GetId3v1Tag(), nullptr);
    EXPECT_EQ(s.GetChannelMode(), 3);
    EXPECT_EQ(s.GetSampleRate(), kRate);
}

// Every field comes over whole, whatever characters it holds: a text of several lines stays in
// its own field and moves nothing into the next.
TEST_F(BassSourceTest, TextsOfSeveralLinesStayInTheirFields) {
    // Embedded newlines, including an empty line and a trailing one, must not split or move
    // fields.
    const std::string title = "First line\nsecond line", comment = "Notes\n\nmore notes\n";
    const std::string files[] = {
        Encode({"flac", "-s", "-f", "-T", "TITLE=" + title, "-T", "ARTIST=Band", "-T",
                "COMMENT=" + comment, "-T", "COMPOSER=Writer", "-T", "TRACKNUMBER=4", "-o",
                dir / "lines.flac", tone},
               dir / "lines.flac"),
        Encode({"oggenc", "-Q", "-t", title, "-a", "Band", "-c", "COMMENT=" + comment, "-c",
                "COMPOSER=Writer", "-N", "4", "-o", dir / "lines.ogg", tone},
               dir / "lines.ogg"),
        Encode({"lame", "--quiet", "--id3v2-only", "--tt", title, "--ta", "Band", "--tc", comment,
                "--tv", "TCOM=Writer", "--tn", "4", tone, dir / "lines.mp3"},
               dir / "lines.mp3"),
    };
    // FLAC, Vorbis comments and ID3v2 each carry the same fields and must all give back the same
    // record.
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        CBassSource s;
        ASSERT_EQ(s.Open(path, 0), 1);
        TagRecord tags;
        ASSERT_TRUE(s.GetTags(tags));
        EXPECT_EQ(tags.title, title);
        EXPECT_EQ(tags.artist, "Band");
        EXPECT_EQ(tags.comment, comment);
        EXPECT_EQ(tags.composer, "Writer");
        EXPECT_EQ(tags.trackText, "4");
        // A field never written comes back empty.
        EXPECT_EQ(tags.copyright, "");
    }
}

TEST_F(BassSourceTest, Id3v2HeaderClaimingMoreThanTheFileGivesNoBlock) {
    const std::string bare = Encode({"lame", "--quiet", tone, dir / "b.mp3"}, dir / "b.mp3");
    // The header claims 1 MiB; only 100 bytes of it are there before the frames.
    std::string block = Id3v2Block(100, "Cut");
    // Sync-safe bytes 0, 0x40, 0, 0 give 0x40 << 14 = 1048576, far beyond the 100 bytes really
    // present.
    block[6] = 0x00;
    block[7] = 0x40;
    block[8] = 0x00;
    block[9] = 0x00;
    const std::string path = dir / "cut.mp3";
    WriteFile(path, block + ReadFile(bare));
    CBassSource s;
    ASSERT_EQ(s.Open(path, 0), 1);
    int size = -1;
    EXPECT_EQ(s.GetId3v2Tag(&size), nullptr);
    EXPECT_EQ(size, 0);
    // The bad block is dropped but the audio behind it still decodes.
    EXPECT_GT(ReadAll(s).pcm.size(), 0u);
}

TEST_F(BassSourceTest, ChannelsBeyondTwoAreDroppedAndMonoFillsLeftOnly) {
    const std::string six = dir / "six.wav";
    test::WriteTone(six, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 6, 4000);
    CBassSource s;
    ASSERT_EQ(s.Open(six, 0), 1);
    EXPECT_EQ(s.GetChannels(), 6);
    EXPECT_EQ(s.GetOutputChannels(), 2);
    std::vector<int16_t> left(1152), right(1152);
    // 1152 samples per buffer times two buffers give 2304 samples of room; six channels per frame
    // fit 2304 / 6 = 384 frames.
    ASSERT_EQ(ReadInto(s, left.data(), right.data()), 384);  // two channels' room, six channels
    for (int i = 0; i < 384; ++i) {
        ASSERT_EQ(left[i], test::ToneSample(0, i, 48000));
        ASSERT_EQ(right[i], test::ToneSample(1, i, 48000));
    }
    // The position counts source bytes: 384 frames of six 16-bit channels are 384 × 12.
    EXPECT_EQ(s.GetPosition(), 384u * 12);

    const std::string mono = dir / "mono.wav";
    test::WriteTone(mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 3000);
    ASSERT_EQ(s.Open(mono, 0), 1);
    EXPECT_EQ(s.GetOutputChannels(), 1);
    // Filled with a marker to prove a mono source never writes the right buffer.
    std::fill(right.begin(), right.end(), 0x5A5A);
    EXPECT_EQ(ReadInto(s, left.data(), right.data()), 1152);
    EXPECT_EQ(ReadInto(s, left.data(), nullptr), 1152);
    // 3000 frames read as 1152, 1152 and the remaining 696, then 0 at the end.
    EXPECT_EQ(ReadInto(s, left.data(), nullptr), 3000 - 2304);
    // The third chunk starts at frame 2304 of the tone.
    EXPECT_EQ(left[0], test::ToneSample(0, 2304, 8000));
    EXPECT_EQ(ReadInto(s, left.data(), nullptr), 0);
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](int16_t v) { return v == 0x5A5A; }));
}

TEST_F(BassSourceTest, ModuleMusicRendersAtTheRenderRateForItsLength) {
    WriteFile(dir / "song.mod", test::TestModFile("Brevimo Module"));
    WriteFile(dir / "song.xm", test::TestXmFile("Brevimo XM"));
    struct Case {
        std::string file;
        int renderRate, rate, bitrate;
    };
    // A render rate of 0 selects 44100 Hz; the bit rate is 16 bits × 2 channels × rate / 1000,
    // truncated, so 1411 and 705.
    const Case cases[] = {
        {"song.mod", 0, 44100, 1411},
        {"song.mod", 22050, 22050, 705},
        {"song.xm", 0, 44100, 1411},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " at " + std::to_string(c.renderRate));
        CBassSource s;
        ASSERT_EQ(s.Open(dir / c.file, c.renderRate), 1);
        EXPECT_EQ(s.GetKind(), CBassSource::kMusic);
        EXPECT_EQ(s.GetSampleRate(), c.rate);
        EXPECT_EQ(s.GetChannels(), 2);
        EXPECT_EQ(s.GetBitsPerSample(), 16);
        EXPECT_EQ(s.GetBitrate(), c.bitrate);
        EXPECT_EQ(s.GetDuration(), 1);
        const double frames = test::kTestModuleSeconds * c.rate;
        // Four bytes per stereo 16-bit frame; the length may miss the module's playing time by up
        // to 1 % of a second.
        EXPECT_NEAR(static_cast<double>(s.GetLength()) / 4, frames, c.rate * 0.01);
        const Decoded d = ReadAll(s);
        EXPECT_NEAR(static_cast<double>(d.pcm.size()) / 2, frames, c.rate * 0.01);
        int peak = 0;
        for (int16_t v : d.pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // A peak above 1000 shows the module actually produced sound, not silence of the right
        // length.
        EXPECT_GT(peak, 1000);
    }
    CBassSource s;
    ASSERT_EQ(s.Open(dir / "song.mod", 0), 1);
    TagRecord tags;
    EXPECT_TRUE(s.GetTags(tags));
    // The module's own title becomes the tag.
    EXPECT_EQ(tags.title, "Brevimo Module");
}

TEST_F(BassSourceTest, MidiLengthComesFromTheTempoMap) {
    const std::string smf = test::TestMidiFile();
    WriteFile(dir / "song.mid", smf);
    WriteFile(dir / "song.rmi", test::WrapInRmid(smf));
    WriteFile(dir / "song.kar", smf);
    for (const char* name : {"song.mid", "song.rmi", "song.kar"}) {
        for (int renderRate : {0, 22050}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(renderRate));
            // A render rate of 0 again means 44100 Hz.
            const int rate = renderRate ? renderRate : 44100;
            CBassSource s;
            ASSERT_EQ(s.Open(dir / name, renderRate), 1);
            EXPECT_EQ(s.GetKind(), CBassSource::kMidiStream);
            EXPECT_EQ(s.GetSampleRate(), rate);
            EXPECT_EQ(s.GetChannels(), 2);
            EXPECT_EQ(s.GetBitrate(), 16 * rate * 2 / 1000);
            EXPECT_EQ(s.GetDuration(), 1);
            const uint64_t frames =
                static_cast<uint64_t>(std::llround(test::kTestMidiSeconds * rate));
            EXPECT_EQ(s.GetLength(), frames * 4);
            const Decoded d = ReadAll(s);
            // The stream ends at its length.
            EXPECT_EQ(d.pcm.size() / 2, frames);
            int peak = 0;
            for (int16_t v : d.pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
            EXPECT_GT(peak, 500) << "the SoundFont sounds";
        }
    }
    // A valid header ID followed by garbage must be refused, not rendered as silence.
    WriteFile(dir / "junk.mid", "MThd but nothing that follows is MIDI");
    CBassSource s;
    EXPECT_EQ(s.Open(dir / "junk.mid", 0), 0);
}

TEST_F(BassSourceTest, WithoutPluginsOnlyTheBuiltInFormatsOpen) {
    WriteFile(dir / "song.mod", test::TestModFile("m"));
    WriteFile(dir / "song.mid", test::TestMidiFile());
    test::WriteTone(dir / "a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, kRate, 2, 1000);
    // Every encoded file is made before the decoders restart, since encoding does not depend on
    // them.
    const std::string mp3 = Encode({"lame", "--quiet", tone, dir / "a.mp3"}, dir / "a.mp3");
    const std::string ogg = Encode({"oggenc", "-Q", "-o", dir / "a.ogg", tone}, dir / "a.ogg");
    const std::string flac = Encode({"flac", "-s", "-o", dir / "a.flac", tone}, dir / "a.flac");
    const std::string wv = Encode({"wavpack", "-q", tone, "-o", dir / "a.wv"}, dir / "a.wv");
    const std::string wma = Ffmpeg("a.wma", {"-c:a", "wmav2"});

    StopDecoders();
    // Restarting from a folder holding no plugins still succeeds; only the plugin formats go
    // missing.
    ASSERT_EQ(StartDecoders(dir / "nowhere/"), DecoderStart::kReady);
    for (const std::string& path :
         {mp3, ogg, tone, dir / "a.aiff", dir / "song.mod", dir / "song.mid"}) {
        CBassSource s;
        EXPECT_EQ(s.Open(path, 0), 1) << path;
    }
    for (const std::string& path : {flac, wv, wma}) {
        CBassSource s;
        // FLAC, WavPack and WMA need plugins, so each Open must fail.
        EXPECT_EQ(s.Open(path, 0), 0) << path;
    }
}

// Bytes this process has read through system calls so far.
uint64_t BytesReadSoFar() {
    // The rchar line of Linux's per-process I/O counters, parsed up to the line end; 0 when the
    // file or line is missing.
    const std::string io = ReadFile("/proc/self/io");
    const auto at = io.find("rchar: ");
    return at == std::string::npos ? 0 : std::stoull(io.substr(at + 7));
}

TEST_F(BassSourceTest, OpeningForTheFactsReadsHeadersOnly) {
    // Without the counter the read budget below cannot be measured, so the test is skipped.
    if (BytesReadSoFar() == 0) GTEST_SKIP() << "no /proc/self/io";
    // A minute of noise: several megabytes whichever way it is coded.
    const std::string noise = dir / "noise.wav";
    ASSERT_EQ(RunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", noise, "synth", "60",
                          "whitenoise"}),
              0);
    const std::string mp3 =
        Encode({"lame", "--quiet", "-b", "320", noise, dir / "long.mp3"}, dir / "long.mp3");
    const std::string flac =
        Encode({"flac", "-s", "-0", "-o", dir / "long.flac", noise}, dir / "long.flac");
    for (const std::string& path : {mp3, flac}) {
        SCOPED_TRACE(path);
        // Over 2 MiB, so a full decode would overshoot the 512 KiB budget by several times.
        ASSERT_GT(fs::file_size(path), 2u << 20);
        const uint64_t before = BytesReadSoFar();
        // Opening for a list rather than for conversion, which must learn the duration from
        // headers alone.
        auto source = OpenAudioSource(path, GetInputTypeCode(path), 0, false);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->GetDuration(), 60);
        source->Close();
        // The counter is process-wide, so the budget also absorbs any other reading done
        // meanwhile.
        EXPECT_LT(BytesReadSoFar() - before, 512u << 10);
    }
}

}  // namespace
}  // namespace brevimo

namespace brevimo {
namespace {

// Cut short, or with a stretch of bytes overwritten: every format either refuses the file or
// decodes what it can, and nothing reads outside its buffers.
TEST_F(BassSourceTest, DamagedFilesFailCleanly) {
    std::vector<std::string> files = {
        tone,
        Encode({"lame", "--quiet", "--tt", "T", tone, dir / "a.mp3"}, dir / "a.mp3"),
        Encode({"oggenc", "-Q", "-o", dir / "a.ogg", tone}, dir / "a.ogg"),
        Encode({"flac", "-s", "-o", dir / "a.flac", tone}, dir / "a.flac"),
        Encode({"wavpack", "-q", tone, "-o", dir / "a.wv"}, dir / "a.wv"),
        Ffmpeg("a.wma", {"-c:a", "wmav2"}),
        Ffmpeg("a.m4a", {"-c:a", "aac"}),
        Ffmpeg("a.ac3", {"-c:a", "ac3"}),
        Ffmpeg("a.tta", {"-c:a", "tta"}),
    };
    WriteFile(dir / "a.mod", test::TestModFile("m"));
    WriteFile(dir / "a.xm", test::TestXmFile("x"));
    WriteFile(dir / "a.mid", test::TestMidiFile());
    for (const char* name : {"a.mod", "a.xm", "a.mid"}) files.push_back(dir / name);

    int n = 0;
    for (const std::string& path : files) {
        const std::string bytes = ReadFile(path);
        const std::string ext = fs::path(path).extension().string();
        std::vector<std::string> damaged;
        // Cuts at 4 and 60 bytes hit the header; a tenth and a half leave a truncated stream.
        for (size_t keep : {size_t{4}, size_t{60}, bytes.size() / 10, bytes.size() / 2})
            damaged.push_back(bytes.substr(0, keep));
        std::string overwritten = bytes;
        // 200 bytes from a third of the way in are overwritten with a varying pattern; the bound
        // keeps short files inside their size.
        for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 200 && i < bytes.size(); ++i)
            overwritten[i] = static_cast<char>(i * 37);
        damaged.push_back(overwritten);
        std::string header = bytes;
        // Bytes 4 to 39, where most headers keep sizes and formats, all set to 0xFF.
        for (size_t i = 4; i < 40 && i < header.size(); ++i) header[i] = '\xFF';
        damaged.push_back(header);
        for (const std::string& d : damaged) {
            // Each damaged copy keeps the source's extension so it reaches the same decoder path.
            const std::string broken = dir / ("broken" + std::to_string(n++) + ext);
            WriteFile(broken, d);
            SCOPED_TRACE(broken + " from " + path);
            CBassSource s;
            // Refusing is an allowed outcome; an opened file must then read to an end.
            if (!s.Open(broken, 0)) continue;
            const Decoded decoded = ReadAll(s);
            // Ten times the tone's sample count bounds the output, catching a decoder that loops
            // or invents data.
            EXPECT_LE(decoded.pcm.size(), 10u * kFrames * 2);
            TagRecord tags;
            s.GetTags(tags);
            int size = 0;
            // Called only to reach the tag code on damaged input; the results are not checked.
            s.GetId3v2Tag(&size);
            s.GetId3v1Tag();
        }
    }
}

// A WAV whose data size is 0 or 0xFFFFFFFF (never fixed, or a stream) is read to the end of the
// file by every reader that opens it; the decode layer passes it on rather than read it short.
TEST_F(BassSourceTest, UnfixedDataSizeIsReadToTheEndByEveryReader) {
    const SourceMakers& makers = DefaultSourceMakers();
    for (uint32_t declared : {0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(declared);
        std::string bytes = ReadFile(tone);
        const size_t data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        // The 4-byte little-endian size after the first "data" chunk ID is overwritten with the
        // declared value.
        for (size_t i = 0; i < 4; ++i) bytes[data + 4 + i] = static_cast<char>(declared >> (8 * i));
        const std::string path = dir / "unfixed.wav";
        WriteFile(path, bytes);
        auto frames = [](CAudioSource& src) {
            uint64_t n = 0;
            // 8192-byte buffers, aligned for 16-bit samples, counted frame by frame until a Read
            // gives nothing.
            alignas(int16_t) uint8_t left[8192], right[8192];
            for (int got; (got = ReadInto(src, left, right)) > 0;) n += static_cast<uint64_t>(got);
            return n;
        };
        struct Reader {
            const char* name;
            SourceMaker make;
            bool mayRefuse;
        };
        // Only the decode layer may refuse such a file; the FFmpeg and WAV readers must open it.
        for (const Reader& r : {Reader{"decode layer", makers.bass, true},
                                Reader{"FFmpeg", makers.ffmpeg, false},
                                Reader{"WAV reader", makers.wav, false}}) {
            SCOPED_TRACE(r.name);
            std::unique_ptr<CAudioSource> src = r.make();
            if (!src->Open(path, 44100)) {
                EXPECT_TRUE(r.mayRefuse);
                continue;
            }
            // Every reader that opens it must deliver all 110250 frames, not a count taken from
            // the size field.
            EXPECT_EQ(frames(*src), static_cast<uint64_t>(kFrames));
            src->Close();
        }
        for (bool conversion : {false, true}) {
            auto src = OpenAudioSource(path, GetInputTypeCode(path), 44100, conversion);
            ASSERT_TRUE(src);
            // Opened for conversion the chosen source must read every frame; opened for the list,
            // a nonzero duration is enough.
            if (conversion) EXPECT_EQ(frames(*src), static_cast<uint64_t>(kFrames));
            else EXPECT_GT(src->GetDuration(), 0) << "the list shows a length";
            src->Close();
        }
    }
}

}  // namespace
}  // namespace brevimo
