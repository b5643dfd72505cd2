// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The FFmpeg sources on files written by FFmpeg's encoders and the AMR encoder libraries,
// checked against the ffmpeg tool's own decode of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "sources/FFmpegFixtures.h"
#include "sources/FFmpegSource.h"
#include "sources/ReaderTestSupport.h"
#include "sources/SourceFactory.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::ReadInto;

namespace fs = std::filesystem;
using test::FFmpegFixtures;
using test::TempDir;
using test::WriteFile;

// The output of one full read of a source: each channel's values in order, and the source's
// position after every call that delivered frames.
struct Pcm {
    std::vector<int> left, right;  // 8-bit results as bytes, 16-bit as signed values
    // Holds one entry per non-empty read, so its last value is the position after the final
    // packet; the video test checks these entries for order and for reaching the end.
    std::vector<uint64_t> positions;
    bool chunksFit = true;  // no call delivered more than a chunk
};

// Reads to the end; a 16-bit source fills int16 buffers, an 8-bit one bytes.
Pcm ReadAll(CAudioSource& s) {
    Pcm pcm;
    // The buffers are int16 arrays of one chunk each. An 8-bit source writes bytes into the same
    // storage, which uses only half of it, and the bytes are read back through the uint8_t casts
    // below.
    int16_t l16[CAudioSource::kChunkFrames], r16[CAudioSource::kChunkFrames];
    const bool eight = s.GetBitsPerSample() == 8;
    for (;;) {
        // The loop ends on zero or on any negative count, so a read error ends the read like the
        // end of the file does.
        const int n = ReadInto(s, l16, r16);
        if (n < 1) break;
        // Once a single call reports more than kChunkFrames frames, this stays false for the rest
        // of the read.
        pcm.chunksFit = pcm.chunksFit && n <= CAudioSource::kChunkFrames;
        pcm.positions.push_back(s.GetPosition());
        for (int i = 0; i < n; ++i) {
            if (eight) {
                // Bytes are kept unsigned. The u8 case therefore expects 0x80 as 128 and 0xFF as
                // 255, with no sign and no rescaling.
                pcm.left.push_back(reinterpret_cast<uint8_t*>(l16)[i]);
                // A mono source leaves `right` empty, which is why the mono cases expect {} for
                // the right channel.
                if (s.GetOutputChannels() == 2)
                    pcm.right.push_back(reinterpret_cast<uint8_t*>(r16)[i]);
            } else {
                pcm.left.push_back(l16[i]);
                if (s.GetOutputChannels() == 2) pcm.right.push_back(r16[i]);
            }
        }
    }
    return pcm;
}

// The ffmpeg tool's float decode, channel c of `channels`, as the sources deliver it.
std::vector<int> ChannelOf(const std::vector<float>& interleaved, int channels, int c) {
    std::vector<int> out;
    // Starts at index c and steps by `channels`. With channels 2 and c 1, it takes indices 1, 3, 5
    // and so on.
    for (size_t i = c; i < interleaved.size(); i += channels)
        out.push_back(test::FloatTo16Reference(interleaved[i]));
    return out;
}
// This overload is for references decoded as 16-bit integers, such as the FLAC fixture. The values
// are taken as they are, with no conversion.
std::vector<int> ChannelOf(const std::vector<int16_t>& interleaved, int channels, int c) {
    std::vector<int> out;
    for (size_t i = c; i < interleaved.size(); i += channels) out.push_back(interleaved[i]);
    return out;
}

class FFmpegSourceTest : public ::testing::Test {
protected:
    // The fixtures are made once for the whole suite and shared by every test. `made` keeps the
    // result, and each test's SetUp asserts it, so a failed fixture is reported by every test
    // instead of leaving them with empty paths.
    static void SetUpTestSuite() {
        dir = new TempDir;
        files = new FFmpegFixtures;
        made = files->Make(dir->path());
    }
    static void TearDownTestSuite() {
        // The fixture record is deleted before the folder, the reverse of the order in which they
        // were created.
        delete files;
        delete dir;
    }
    void SetUp() override { ASSERT_TRUE(made) << "fixtures could not be made"; }

    static TempDir* dir;
    static FFmpegFixtures* files;
    static bool made;
};
TempDir* FFmpegSourceTest::dir = nullptr;
FFmpegFixtures* FFmpegSourceTest::files = nullptr;
bool FFmpegSourceTest::made = false;

// A canonical WAV file around raw sample bytes.
std::string WavBytes(int formatTag, int channels, int bits, const std::string& data) {
    // Both helpers write the lowest byte first, which is the little-endian order the RIFF format
    // uses.
    auto u16 = [](int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    auto u32 = [](uint32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char((v >> 24) & 0xFF)};
    };
    const int rate = 8000, align = channels * bits / 8;
    std::string fmt =
        u16(formatTag) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits);
    std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(uint32_t(data.size())) + data;
    // The RIFF size counts everything after its own field: "WAVE", the fmt chunk and the data
    // chunk.
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

template <typename T>
std::string Raw(std::initializer_list<T> values) {
    std::string s;
    // Appends each value's bytes exactly as they are held in memory.
    for (T v : values) s.append(reinterpret_cast<const char*>(&v), sizeof v);
    return s;
}

std::string Raw24(std::initializer_list<int32_t> values) {
    std::string s;
    for (int32_t v : values)
        s += std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF)};
    return s;
}

// Each case is a WAV file built in memory, the bit depth and output channels the source should
// report, and the exact values it should deliver. For 24 bits, 0x123456 comes out as 0x1234 and
// -0x100 as -1, because only the top two bytes are kept. For floats, NaN gives 0, values beyond
// full scale clamp to 32767 or -32768, and a tiny negative value gives -1 while a tiny positive
// one gives 0.
TEST(FFmpegSamples, EachSampleFormatDeliversItsDefinedValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::string wav;
        int bits, channels;
        std::vector<int> left, right;
        // Defaults to `channels`. Only the six-channel case sets it, because there the input has
        // more channels than the output.
        int channelsIn = channels;
    };
    const Case cases[] = {
        {"u8 unchanged",
         WavBytes(1, 1, 8, Raw<uint8_t>({0x00, 0x7F, 0x80, 0xFF, 0x12})),
         8,
         1,
         {0x00, 0x7F, 0x80, 0xFF, 0x12},
         {}},
        {"s16 unchanged",
         WavBytes(1, 2, 16, Raw<int16_t>({1, -1, 32767, -32768, 1234, -4321})),
         16,
         2,
         {1, 32767, 1234},
         {-1, -32768, -4321}},
        {"s24 top two bytes",
         WavBytes(1, 2, 24, Raw24({0x123456, -1, 0x7FFFFF, -0x800000, 0x0000FF, -0x100})),
         16,
         2,
         {0x1234, 0x7FFF, 0},
         {-1, -32768, -1}},
        {"s32 upper half",
         WavBytes(1, 1, 32, Raw<int32_t>({0x12345678, -1, 0x0000FFFF, INT32_MIN, INT32_MAX})),
         16,
         1,
         {0x1234, -1, 0, -32768, 32767},
         {}},
        {"f32 scaled, clamped beyond full scale",
         WavBytes(
             3, 2, 32,
             Raw<float>({0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -2.0f, 1e-6f, -1e-6f, float(nan), 0.0f})),
         16,
         2,
         {16383, 32767, 32767, 0, 0},
         {-16384, -32768, -32768, -1, 0}},
        {"f64 as f32",
         WavBytes(3, 1, 64, Raw<double>({0.5, -0.5, 1.0, -1.0, 3.0, -3.0, 1e-6, -1e-6})),
         16,
         1,
         {16383, -16384, 32767, -32768, 32767, -32768, 0, -1},
         {}},
        // Six channels stay six for a decoder that cannot downmix: the first two are taken.
        {"six channels",
         WavBytes(1, 6, 16, Raw<int16_t>({1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16})),
         16,
         2,
         {1, 11},
         {2, 12},
         6},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same path, so each fresh source opens the file written just
        // before it.
        const std::string path = dir / "in.wav";
        WriteFile(path, c.wav);
        CFFmpegSource s;
        ASSERT_EQ(s.Open(path, 0), 1);
        EXPECT_EQ(s.GetBitsPerSample(), c.bits);
        EXPECT_EQ(s.GetOutputChannels(), c.channels);
        EXPECT_EQ(s.GetSampleRate(), 8000);
        Pcm pcm = ReadAll(s);
        EXPECT_EQ(pcm.left, c.left);
        EXPECT_EQ(pcm.right, c.right);
        // Checked after reading, so the input channel count still holds once the data has been
        // read.
        EXPECT_EQ(s.GetChannels(), c.channelsIn);
    }
}

TEST_F(FFmpegSourceTest, VideoFileSoundMatchesTheReferenceDecode) {
    CFFmpegSource s;
    ASSERT_EQ(s.Open(files->video, 7), 1);
    EXPECT_EQ(s.GetSampleRate(), 44100);
    EXPECT_EQ(s.GetChannels(), 2);
    EXPECT_EQ(s.GetOutputChannels(), 2);
    EXPECT_EQ(s.GetBitsPerSample(), 16);
    // The channel mode is 0 for this stereo file, 3 for the mono AMR files and 4 once a source is
    // closed.
    EXPECT_EQ(s.GetChannelMode(), 0);
    EXPECT_EQ(s.GetDuration(), 2);
    EXPECT_NEAR(s.GetBitrate(), 128, 8);
    const uint64_t size = fs::file_size(files->video);
    // The length is the file's size in bytes, and before any read the position is already below
    // it.
    EXPECT_EQ(s.GetLength(), size);
    EXPECT_LT(s.GetPosition(), size);

    Pcm pcm = ReadAll(s);
    EXPECT_TRUE(pcm.chunksFit);
    const std::vector<float> ref = test::DecodeFloat(files->video);
    // More than 88200 interleaved values must be present, so an empty or badly cut reference
    // cannot pass the exact comparisons below.
    ASSERT_GT(ref.size(), 2u * 44100);
    EXPECT_EQ(pcm.left, ChannelOf(ref, 2, 0));
    EXPECT_EQ(pcm.right, ChannelOf(ref, 2, 1));
    // Progress walks through the file and reaches its end with the last packet.
    EXPECT_TRUE(std::is_sorted(pcm.positions.begin(), pcm.positions.end()));
    // The last position must be above 90 % of the file's size, which shows that progress reaches
    // the end of the file.
    EXPECT_GT(pcm.positions.back(), size * 9 / 10);
    EXPECT_LE(pcm.positions.back(), size);
    // Null buffers are safe here because a source at its end returns 0 without writing.
    EXPECT_EQ(ReadInto(s, nullptr, nullptr), 0) << "the end stays the end";
}

TEST_F(FFmpegSourceTest, SurroundAc3DeliversTheDecodersFirstTwoChannels) {
    CFFmpegSource s;
    ASSERT_EQ(s.Open(files->surround, 0), 1);
    EXPECT_EQ(s.GetOutputChannels(), 2);
    EXPECT_EQ(s.GetSampleRate(), 48000);
    Pcm pcm = ReadAll(s);
    // The decoder honours the request for stereo; the reference asks it the same way.
    const std::vector<float> ref = test::DecodeFloat(files->surround, "-downmix stereo");
    // AC-3 frames hold 1536 samples, so 1 s at 48 kHz decodes to 32 whole frames: 49152 per
    // channel.
    ASSERT_EQ(ref.size(), 2u * 49152);
    EXPECT_EQ(pcm.left, ChannelOf(ref, 2, 0));
    EXPECT_EQ(pcm.right, ChannelOf(ref, 2, 1));

    // The list, which opens no decoder, sees the stream's own six channels.
    CFFmpegProbe p;
    ASSERT_EQ(p.Open(files->surround, 0), 1);
    // The probe reports the stream's six channels but still gives 2 as the output count, the same
    // as the source.
    EXPECT_EQ(p.GetChannels(), 6);
    EXPECT_EQ(p.GetOutputChannels(), 2);
    EXPECT_EQ(p.GetBitrate(), 448);
}

// The factory hands AMR files to our own reader first; FFmpeg, its fall-back, decodes them too.
TEST_F(FFmpegSourceTest, AmrAndAwbDecodeAsTheFallBack) {
    struct Case {
        std::string path;
        int rate, frames;
    };
    // Both fixtures last 1 s, so the expected frame count equals the sample rate.
    for (const Case& c : {Case{files->amr, 8000, 8000}, Case{files->awb, 16000, 16000}}) {
        SCOPED_TRACE(c.path);
        // The type code shows the factory would route these files elsewhere first, so the test
        // builds the FFmpeg source directly.
        ASSERT_EQ(GetInputTypeCode(c.path), kInputAmr);
        auto s = std::make_unique<CFFmpegSource>();
        ASSERT_EQ(s->Open(c.path, 0), 1);
        EXPECT_EQ(s->GetSampleRate(), c.rate);
        EXPECT_EQ(s->GetChannels(), 1);
        EXPECT_EQ(s->GetOutputChannels(), 1);
        EXPECT_EQ(s->GetChannelMode(), 3);
        Pcm pcm = ReadAll(*s);
        EXPECT_TRUE(pcm.right.empty());
        EXPECT_EQ(pcm.left.size(), size_t(c.frames));
        EXPECT_EQ(pcm.left, ChannelOf(test::DecodeFloat(c.path), 1, 0));
        // The voice survives the codec: its level stays near the input's (about 6900 RMS).
        double sum = 0;
        for (int v : pcm.left) sum += double(v) * v;
        // Allows a wide band around the input's level, so the check tells real speech-level output
        // from silence or noise, not exact values.
        EXPECT_NEAR(std::sqrt(sum / static_cast<double>(pcm.left.size())), 6900, 2500);

        auto probe = std::make_unique<CFFmpegProbe>();
        ASSERT_EQ(probe->Open(c.path, 0), 1);
        EXPECT_EQ(probe->GetSampleRate(), c.rate);
        EXPECT_EQ(probe->GetDuration(), 1);
    }
}

// The Matroska fixture was written to a pipe, so it carries no duration. Both the probe and the
// source report 0, yet reading still reaches 88200 frames, which is 2 s at 44.1 kHz.
TEST_F(FFmpegSourceTest, NoDurationListsZeroAndConvertsToTheEnd) {
    CFFmpegProbe p;
    ASSERT_EQ(p.Open(files->noDuration, 0), 1);
    EXPECT_EQ(p.GetDuration(), 0);
    EXPECT_EQ(p.GetSampleRate(), 44100);

    CFFmpegSource s;
    ASSERT_EQ(s.Open(files->noDuration, 0), 1);
    EXPECT_EQ(s.GetDuration(), 0);
    Pcm pcm = ReadAll(s);
    EXPECT_EQ(pcm.left.size(), 88200u);
    // The reference is decoded as 16-bit because this FLAC decoder delivers 16-bit samples.
    const std::vector<int16_t> ref = test::DecodeS16(files->noDuration);
    EXPECT_EQ(pcm.left, ChannelOf(ref, 2, 0));
    EXPECT_EQ(pcm.right, ChannelOf(ref, 2, 1));
}

TEST_F(FFmpegSourceTest, TruncatedFileDeliversWhatItHasAndEnds) {
    CFFmpegSource whole, cut;
    ASSERT_EQ(whole.Open(files->video, 0), 1);
    ASSERT_EQ(cut.Open(files->truncated, 0), 1);
    Pcm all = ReadAll(whole), part = ReadAll(cut);
    // The cut file keeps 60 % of the bytes, so its frames must be more than a third of the whole
    // file's and fewer than all of them.
    ASSERT_GT(part.left.size(), all.left.size() / 3);
    ASSERT_LT(part.left.size(), all.left.size());
    // Everything before the cut decodes as in the whole file; the last frame may be partial.
    const size_t n = part.left.size() - 2048;
    EXPECT_TRUE(std::equal(part.left.begin(), part.left.begin() + n, all.left.begin()));
    EXPECT_TRUE(std::equal(part.right.begin(), part.right.begin() + n, all.right.begin()));
    EXPECT_EQ(ReadInto(cut, nullptr, nullptr), 0);
}

// The probe only reports facts. Its length and position stay 0, reads return 0, tags are not
// claimed, and a file without sound reports 0 for rate, channels and bits but still gives its
// duration.
TEST_F(FFmpegSourceTest, ProbeReadsFactsOnly) {
    struct Case {
        std::string path;
        int rate, channels, duration;
    };
    const Case cases[] = {
        {files->video, 44100, 2, 2},
        {files->videoOnly, 0, 0, 2},
        {files->surround, 48000, 6, 1},
        {files->awb, 16000, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CFFmpegProbe p;
        ASSERT_EQ(p.Open(c.path, 0), 1);
        EXPECT_EQ(p.GetSampleRate(), c.rate);
        EXPECT_EQ(p.GetChannels(), c.channels);
        EXPECT_EQ(p.GetBitsPerSample(), c.rate ? 16 : 0);
        EXPECT_EQ(p.GetDuration(), c.duration);
        EXPECT_EQ(p.GetLength(), 0u);
        EXPECT_EQ(p.GetPosition(), 0u);
        uint8_t left[2304], right[2304];
        // The fill patterns show any write: after ReadInto, every byte must still hold 0x5A or
        // 0xA5.
        std::memset(left, 0x5A, sizeof left);
        std::memset(right, 0xA5, sizeof right);
        EXPECT_EQ(ReadInto(p, left, right), 0);
        EXPECT_TRUE(std::all_of(left, left + 2304, [](uint8_t b) { return b == 0x5A; }));
        EXPECT_TRUE(std::all_of(right, right + 2304, [](uint8_t b) { return b == 0xA5; }));
        TagRecord t;
        t.title = "untouched";
        EXPECT_FALSE(p.GetTags(t));
        EXPECT_EQ(t.title, "untouched");
    }
}

TEST_F(FFmpegSourceTest, RefusesWhatItCannotDecode) {
    WriteFile(dir->path() + "/garbage.mp4", std::string(5000, '\x42'));
    WriteFile(dir->path() + "/empty.mkv", "");
    // The refused paths are a video without sound, random bytes, an empty file, a path that does
    // not exist, and the folder itself.
    const std::string refused[] = {files->videoOnly, dir->path() + "/garbage.mp4",
                                   dir->path() + "/empty.mkv", dir->path() + "/missing.ogg",
                                   dir->path()};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        CFFmpegSource s;
        EXPECT_EQ(s.Open(path, 0), 0);
        EXPECT_EQ(ReadInto(s, nullptr, nullptr), 0);
        EXPECT_EQ(s.GetSampleRate(), 0);
    }
    // The list still takes the video without sound, with no audio facts.
    CFFmpegProbe p;
    EXPECT_EQ(p.Open(files->videoOnly, 0), 1);
    EXPECT_EQ(p.Open(dir->path() + "/garbage.mp4", 0), 0);
    // The file opened before had a duration of 2, so 0 here shows that the failed Open cleared its
    // facts.
    EXPECT_EQ(p.GetDuration(), 0) << "a failed Open leaves no facts of the file before";
}

TEST_F(FFmpegSourceTest, TagsOfTheContainer) {
    CFFmpegSource s;
    ASSERT_EQ(s.Open(files->video, 0), 1);
    TagRecord r;
    r.composer = "x";
    ASSERT_TRUE(s.GetTags(r));
    EXPECT_EQ(r.title, "Ein Lied");
    EXPECT_EQ(r.artist, "Zoë Quartet");
    EXPECT_EQ(r.album, "Album");
    EXPECT_EQ(r.year, "2004");
    EXPECT_EQ(r.genre, "Jazz");
    EXPECT_EQ(r.comment, "Note");
    EXPECT_EQ(r.trackText, "3");
    // `composer` was set to "x" beforehand. An empty result shows that GetTags writes every field,
    // clearing the ones the file lacks.
    EXPECT_EQ(r.composer, "");
    EXPECT_EQ(r.copyright, "CC");

    // Untagged: nothing is claimed and nothing is overwritten.
    ASSERT_EQ(s.Open(files->surround, 0), 1);
    TagRecord kept;
    kept.title = kept.trackText = "kept";
    EXPECT_FALSE(s.GetTags(kept));
    EXPECT_EQ(kept.title, "kept");
    EXPECT_EQ(kept.trackText, "kept");

    // Ogg keeps its comments with the stream; a long title is cut to the field's 511 bytes
    // without splitting a character.
    std::string longTitle;
    // Each "é" takes 2 bytes in UTF-8, so the title is 600 bytes. 511 would split a character, so
    // 510 bytes (255 characters) are kept.
    for (int i = 0; i < 300; ++i) longTitle += "é";
    const std::string ogg = dir->path() + "/tagged.ogg";
    // The title goes inside single quotes so the shell passes it as one argument. The sine input
    // is encoded as FLAC in Ogg.
    ASSERT_TRUE(test::RunFfmpeg(
        "-f lavfi -i sine=duration=0.2 -c:a flac -metadata title='" + longTitle +
        "' -metadata genre='A genre name longer than thirty-one bytes' -metadata date=1999 " +
        ogg));
    ASSERT_EQ(s.Open(ogg, 0), 1);
    ASSERT_TRUE(s.GetTags(r));
    EXPECT_EQ(r.title, longTitle.substr(0, 510));
    // The genre is cut to exactly 31 bytes.
    EXPECT_EQ(r.genre, "A genre name longer than thirty");
    EXPECT_EQ(r.year, "1999");
    // `r` still held "3" and the artist from the earlier file. Empty values show that a reused
    // record is cleared, not merged.
    EXPECT_EQ(r.trackText, "");
    EXPECT_EQ(r.artist, "");
}

TEST_F(FFmpegSourceTest, CloseIsSafeTwiceAndOpenReplacesTheFile) {
    CFFmpegSource s;
    // Close on a source that was never opened must do no harm.
    s.Close();
    ASSERT_EQ(s.Open(files->video, 0), 1);
    int16_t l[1152], r[1152];
    EXPECT_GT(ReadInto(s, l, r), 0);
    // A second Open closes the first file and reports only the second one's facts.
    ASSERT_EQ(s.Open(files->amr, 0), 1);
    EXPECT_EQ(s.GetSampleRate(), 8000);
    EXPECT_EQ(s.GetOutputChannels(), 1);
    // Only the AMR file's 8000 frames are delivered, none left over from the video that was read
    // before.
    EXPECT_EQ(ReadAll(s).left.size(), 8000u);
    s.Close();
    s.Close();
    EXPECT_EQ(ReadInto(s, l, r), 0);
    EXPECT_EQ(s.GetLength(), 0u);
    EXPECT_EQ(s.GetSampleRate(), 0);
    // After Close, the source reports no data, length 0, rate 0, mode 4 and no tags.
    EXPECT_EQ(s.GetChannelMode(), 4);
    TagRecord t;
    EXPECT_FALSE(s.GetTags(t));

    CFFmpegProbe p;
    ASSERT_EQ(p.Open(files->video, 0), 1);
    p.Close();
    p.Close();
    EXPECT_EQ(p.GetDuration(), 0);
    EXPECT_EQ(p.GetSampleRate(), 0);
}

// An unknown extension, no extension and a .wav file all go to FFmpeg. Conversion (true) yields
// CFFmpegSource and the list (false) yields CFFmpegProbe.
TEST_F(FFmpegSourceTest, TheFactoryTakesFFmpegForUnlistedNamesAndBeforeTheWavReader) {
    const std::string unknown = dir->path() + "/clip.xyz", bare = dir->path() + "/clip";
    fs::copy_file(files->video, unknown, fs::copy_options::overwrite_existing);
    fs::copy_file(files->video, bare, fs::copy_options::overwrite_existing);
    const std::string wav = dir->path() + "/plain.wav";
    // A valid 16-bit WAV file, so FFmpeg is chosen ahead of the WAV reader even for a file that
    // reader could open.
    WriteFile(wav, WavBytes(1, 1, 16, Raw<int16_t>({1, 2, 3})));
    for (const std::string& path : {unknown, bare, wav}) {
        SCOPED_TRACE(path);
        auto conv = OpenAudioSource(path, GetInputTypeCode(path), 0, true);
        EXPECT_NE(dynamic_cast<CFFmpegSource*>(conv.get()), nullptr);
        auto list = OpenAudioSource(path, GetInputTypeCode(path), 0, false);
        EXPECT_NE(dynamic_cast<CFFmpegProbe*>(list.get()), nullptr);
    }
}

}  // namespace
}  // namespace brevimo
