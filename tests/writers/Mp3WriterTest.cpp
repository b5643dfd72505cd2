// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "base/PathUtils.h"
#include "sources/SourceFactory.h"
#include "support/TestSupport.h"
#include "writers/Id3Builder.h"
#include "writers/Mp3Decode.h"
#include "writers/Mp3Writer.h"

namespace brevimo {
namespace {

using test::DecodeMp3;
using test::ReadFile;
using test::TempDir;

// SnapMp3Bitrate moves a request to the nearest listed bit rate, and a request exactly between two
// goes to the lower one. For example, 136 is 8 from both 128 and 144 and gives 128, 12 gives 8 and
// 13 gives 16. Requests outside the list clamp to its ends, so 400 gives 320 and 1 gives 8. 290 is
// 30 from 320 but 34 from 256, so it rises to 320.
TEST(Mp3Bitrate, SnapsToTheListWithTiesGoingDown) {
    const std::pair<int, int> cases[] = {
        {100, 96}, {136, 128}, {150, 144}, {400, 320}, {320, 320}, {5, 8},   {1, 8},
        {8, 8},    {12, 8},    {13, 16},   {128, 128}, {72, 64},   {73, 80}, {290, 320},
    };
    for (auto [requested, expected] : cases)
        EXPECT_EQ(SnapMp3Bitrate(requested), expected) << requested;
}

// LimitMp3Bitrate clamps a bit rate to what the output sample rate allows, as these cases show. At
// 22050 or 24000 Hz, 256 falls to 160, and at 12000 Hz or below, 128 falls to 64. Above 24000 Hz,
// even at 24001, a low 8 rises to 32, while 8 stays 8 at 22050 Hz.
TEST(Mp3Bitrate, LimitsByOutputRate) {
    const struct {
        int kbps, outRate, expected;
    } cases[] = {
        {128, 8000, 64}, {128, 12000, 64}, {48, 11025, 48}, {256, 22050, 160}, {256, 24000, 160},
        {96, 16000, 96}, {8, 44100, 32},   {8, 24001, 32},  {8, 22050, 8},     {320, 48000, 320},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LimitMp3Bitrate(c.kbps, c.outRate), c.expected) << c.kbps << " @ " << c.outRate;
}

// Builds the source facts that the encoding choice reads. The mode defaults to 4, which the manual
// cases label an unknown mode, and a bit rate of 0 means the source gave none.
Mp3SourceFacts Facts(int typeCode, int rate, int channels, int mode = 4, int kbps = 0) {
    Mp3SourceFacts f;
    f.typeCode = typeCode;
    f.sampleRate = rate;
    f.channels = channels;
    f.channelMode = mode;
    f.bitrate = kbps;
    return f;
}

// In auto mode, every zero field leaves the choice to the encoder. Only inputs below 11025 Hz get
// a resampled 11025 Hz output and 24 kbit/s per channel, so 6000 Hz stereo gives 48 and 8000 Hz
// mono gives 24. At 11025 Hz itself no output rate is set.
TEST(Mp3Params, AutoLeavesTheEncoderItsDefaultsExceptForLowRates) {
    Settings s;
    s.AutoDestMP3EncodingParam = 1;
    Mp3EncoderParams p = SelectMp3Encoding(s, Facts(kInputWav, 44100, 2));
    EXPECT_EQ(p.inRate, 44100);
    EXPECT_EQ(p.channels, 2);
    EXPECT_FALSE(p.mode || p.outRate || p.bitrate);

    p = SelectMp3Encoding(s, Facts(kInputWav, 6000, 2));
    EXPECT_EQ(p.outRate, 11025);
    EXPECT_EQ(p.bitrate, 48);
    EXPECT_FALSE(p.mode);
    p = SelectMp3Encoding(s, Facts(kInputWav, 8000, 1));
    EXPECT_EQ(p.outRate, 11025);
    EXPECT_EQ(p.bitrate, 24);
    EXPECT_FALSE(SelectMp3Encoding(s, Facts(kInputWav, 11025, 1)).outRate);
}

TEST(Mp3Params, ManualChoices) {
    Settings s;
    s.AutoDestMP3EncodingParam = 0;
    s.MP3ChannelMode = 4;
    s.MP3SampleRate = 0;
    s.MP3BitRate = 0;
    // Each case gives a source and the mode, channel count and bit rate expected with channel mode
    // 4 and no stored rate or bit rate; the output rate stays the source's. A source bit rate is
    // snapped, so 100 becomes 96, 136 becomes 128 and the Ogg 500 becomes 320. Without one, WAV
    // input gets no bit rate unless it is at 8000 Hz, where 16 kbit/s per channel is chosen.
    const struct {
        const char* what;
        Mp3SourceFacts facts;
        int monoType, mode, channels;
        std::optional<int> bitrate;
    } cases[] = {
        {"MP3 input keeps its mode", Facts(kInputMp3, 44100, 2, 1, 192), 0, 1, 2, 192},
        {"dual channel passes to the writer", Facts(kInputMp3, 44100, 2, 2, 100), 0, 2, 2, 96},
        {"unknown mode passes to the writer", Facts(kInputMp3, 32000, 2, 4, 136), 0, 4, 2, 128},
        {"Ogg input's own bit rate", Facts(kInputOgg, 44100, 2, 4, 500), 0, 1, 2, 320},
        {"stereo input: joint", Facts(kInputWav, 44100, 2), 0, 1, 2, std::nullopt},
        {"mono input: mono", Facts(kInputWav, 44100, 1), 0, 3, 1, std::nullopt},
        {"8000 Hz input: 16 per channel", Facts(kInputWav, 8000, 1), 0, 3, 1, 16},
        {"8000 Hz stereo", Facts(kInputWav, 8000, 2), 0, 1, 2, 32},
        {"MP3 input without a bit rate", Facts(kInputMp3, 44100, 2, 1, 0), 0, 1, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        Mp3SourceFacts facts = c.facts;
        facts.monoType = c.monoType;
        const Mp3EncoderParams p = SelectMp3Encoding(s, facts);
        EXPECT_EQ(p.mode, c.mode) << c.what;
        EXPECT_EQ(p.channels, c.channels) << c.what;
        EXPECT_EQ(p.bitrate, c.bitrate) << c.what;
        EXPECT_EQ(p.outRate, c.facts.sampleRate) << c.what;
    }

    // A mono mode with a selected channel hands one channel to the encoder; without one the
    // encoder mixes the two.
    s.MP3ChannelMode = 3;
    // With monoType 2 on a stereo source one channel is picked, so in mono mode 3 the encoder is
    // fed a single channel.
    Mp3SourceFacts selected = Facts(kInputWav, 44100, 2);
    selected.monoType = 2;
    EXPECT_EQ(SelectMp3Encoding(s, selected).channels, 1);
    EXPECT_EQ(SelectMp3Encoding(s, Facts(kInputWav, 44100, 2)).channels, 2);

    // The stored bit rate is snapped and limited by the stored output rate.
    s.MP3BitRate = 256;
    s.MP3SampleRate = 22050;
    EXPECT_EQ(SelectMp3Encoding(s, Facts(kInputWav, 44100, 2)).bitrate, 160);
    s.MP3BitRate = -5;
    EXPECT_FALSE(SelectMp3Encoding(s, Facts(kInputWav, 44100, 2)).bitrate);
}

// Encodes `frames` frames of tones and returns the decoded stream.
struct Encoded {
    // Each stage's result is kept so the caller can check them all after Close, since Encode
    // itself asserts nothing.
    bool opened = false, started = false, written = false, closed = false;
    std::vector<int16_t> input;
};

// Calls the writer in the order it needs: Open, then rate, channels and the caller's settings,
// then Start, the writes and Close. The interleaved tones are split into left and right arrays.
// For mono, channels - 1 is 0, so both arrays hold the one channel.
Encoded Encode(CMp3Writer& w, const std::string& path, int rate, int channels, int frames,
               const std::function<void(CMp3Writer&)>& setUp) {
    Encoded e;
    e.opened = w.Open(path);
    w.SetInSampleRate(rate);
    w.SetChannels(channels);
    setUp(w);
    e.started = w.Start();
    e.input = test::Tones(channels, frames, rate);
    std::vector<int16_t> l(frames), r(frames);
    for (int i = 0; i < frames; ++i) {
        l[i] = e.input[size_t(i) * channels];
        r[i] = e.input[size_t(i) * channels + channels - 1];
    }
    // Uneven pieces, one of them far longer than a chunk.
    e.written = true;
    // Pieces alternate between 1000 and 9000 frames, and the last is trimmed to what remains. For
    // example, 88200 frames go as eight full pairs totalling 80000, then 1000, then 7200.
    for (int done = 0, piece = 1000; done < frames;
         done += piece, piece = piece == 1000 ? 9000 : 1000) {
        const int n = std::min(piece, frames - done);
        // Write is evaluated before the &&, so every piece is still written after one fails; the
        // failure only sticks in e.written.
        e.written = w.Write(l.data() + done, r.data() + done, n) && e.written;
    }
    e.closed = w.Close();
    return e;
}

TEST(Mp3Writer, ConstantBitRateStreamThatDecodesToTheInput) {
    const struct {
        int rate, channels, mode, kbps, expectMode;
    } cases[] = {
        {44100, 2, 0, 128, 0}, {44100, 2, 1, 192, 1},
        {22050, 1, 3, 64, 3},  {48000, 2, 2, 160, 0},  // dual channel is written as stereo
        {32000, 2, 4, 96, 0},
    };
    // Each setting is tried with and without the info frame. Each run encodes two seconds (rate *
    // 2 frames) into a fresh directory.
    for (const auto& c : cases)
        for (const bool info : {false, true}) {
            TempDir dir;
            CMp3Writer w;
            Encoded e =
                Encode(w, dir / "out.mp3", c.rate, c.channels, c.rate * 2, [&](CMp3Writer& writer) {
                    writer.SetChannelMode(c.mode);
                    writer.SetOutSampleRate(c.rate);
                    writer.SetBitrate(c.kbps);
                    writer.SetInfoFrame(info);
                });
            ASSERT_TRUE(e.opened && e.started && e.written && e.closed);
            const test::Mp3Stream s = DecodeMp3(dir / "out.mp3");
            ASSERT_TRUE(s.ok);
            EXPECT_EQ(s.rate, c.rate);
            EXPECT_EQ(s.channels, c.channels);
            EXPECT_EQ(s.mode, c.expectMode);
            EXPECT_EQ(s.bitrate, c.kbps);
            EXPECT_TRUE(s.constantBitrate);
            const std::string bytes = ReadFile(dir / "out.mp3");
            // 0xFF is the first byte of an MP3 frame header, so the file must begin straight with
            // audio.
            EXPECT_EQ(uint8_t(bytes[0]), 0xFF) << "no tag before the first frame";
            // The "Info" marker is searched for anywhere in the file and must appear exactly when
            // the info frame was asked for.
            EXPECT_EQ(bytes.find("Info") != std::string::npos, info);
            int lag = 0;
            // AlignedSnrDb reports, through lag, the frame offset at which the decoded output best
            // matches the input. 20 dB is the floor for every bit rate tried.
            EXPECT_GT(test::AlignedSnrDb(e.input, s.samples, c.channels, &lag), 20.0)
                << c.rate << " Hz " << c.kbps << " kbit/s";
            if (info) {
                // The info frame tells the decoder the delay and the padding: the input exactly.
                EXPECT_EQ(lag, 0);
                EXPECT_EQ(s.samples.size() / size_t(c.channels), size_t(c.rate * 2));
            } else {
                // Encoder delay plus decoder delay, nothing more: no audio went missing at the
                // start.
                EXPECT_NEAR(lag, 1105, 50);
                EXPECT_NEAR(double(s.samples.size()) / c.channels, c.rate * 2.0, 3000.0);
            }
        }
}

// An ID3v2 block set before Start must lead the file, and a 128-byte ID3v1 block must end it. The
// first frame header must come right after the v2 tag.
TEST(Mp3Writer, TagBlocksFrameTheAudio) {
    TempDir dir;
    TagRecord tags;
    tags.title = "Title", tags.artist = "Artist", tags.track = 3;
    const auto v2 = BuildId3Tag(2, tags, 0);
    tags.genre = "Jazz";
    const auto v1 = BuildId3Tag(1, tags, 0);
    ASSERT_EQ(v1.size(), 128u);
    CMp3Writer w;
    Encoded e = Encode(w, dir / "t.mp3", 44100, 2, 44100, [&](CMp3Writer& writer) {
        EXPECT_TRUE(writer.SetId3v2Block(v2.data(), v2.size()));
        EXPECT_TRUE(writer.SetId3v1Block(v1.data()));
    });
    ASSERT_TRUE(e.started && e.closed);
    const std::string bytes = ReadFile(dir / "t.mp3");
    ASSERT_GT(bytes.size(), v2.size() + 128);
    EXPECT_EQ(bytes.substr(0, v2.size()), std::string(v2.begin(), v2.end()));
    EXPECT_EQ(uint8_t(bytes[v2.size()]), 0xFF);
    EXPECT_EQ(bytes.substr(bytes.size() - 128), std::string(v1.begin(), v1.end()));
    EXPECT_TRUE(DecodeMp3(dir / "t.mp3").ok);

    // Blocks that are not tags are refused rather than written into the stream.
    const uint8_t junk[200] = {'X', 'Y', 'Z'};
    EXPECT_FALSE(w.SetId3v1Block(junk));
    EXPECT_FALSE(w.SetId3v2Block(junk, sizeof junk));
    EXPECT_FALSE(w.SetId3v2Block(v2.data(), 9));
}

TEST(Mp3Writer, LifecycleAndFailures) {
    TempDir dir;
    {
        // A writer that was never opened reports success on Close, every time, but refuses both
        // Start and Write.
        CMp3Writer never;
        EXPECT_TRUE(never.Close());
        EXPECT_TRUE(never.Close());
        EXPECT_FALSE(never.Start());
        const int16_t s[4] = {};
        EXPECT_FALSE(never.Write(s, s, 4));
    }
    {
        CMp3Writer w;
        EXPECT_FALSE(w.Open(dir / "missing/out.mp3"));
        EXPECT_FALSE(w.Start());
    }
    {
        // Start belongs to one file; the encoder is set up once.
        CMp3Writer w;
        // After one successful Start a second Start fails, and Start also fails once Close has
        // finished the file.
        ASSERT_TRUE(w.Open(dir / "twice.mp3"));
        w.SetInSampleRate(44100);
        ASSERT_TRUE(w.Start());
        EXPECT_FALSE(w.Start());
        EXPECT_TRUE(w.Close());
        EXPECT_FALSE(w.Start());
    }
    {
        // Open on an open writer finishes the first file first.
        CMp3Writer w;
        TagRecord first;
        first.title = "First";
        const auto v1 = BuildId3Tag(1, first, 0);
        // a.mp3 is left open holding one tenth of a second of mono audio and a v1 tag; nullptr is
        // passed as the right channel. Opening b.mp3 must finish a.mp3, so its last 128 bytes
        // begin with "TAG" and the title.
        ASSERT_TRUE(w.Open(dir / "a.mp3"));
        w.SetInSampleRate(44100);
        w.SetChannels(1);
        w.SetId3v1Block(v1.data());
        ASSERT_TRUE(w.Start());
        std::vector<int16_t> pcm(4410, 1000);
        ASSERT_TRUE(w.Write(pcm.data(), nullptr, 4410));
        ASSERT_TRUE(w.Open(dir / "b.mp3"));
        const std::string a = ReadFile(dir / "a.mp3");
        ASSERT_GT(a.size(), 128u);
        EXPECT_EQ(a.substr(a.size() - 128, 8), std::string("TAGFirst"));
        EXPECT_TRUE(DecodeMp3(dir / "a.mp3").ok);
        EXPECT_TRUE(w.Close());
    }
    {
        // A full disk is reported, at the latest by Close.
        CMp3Writer w;
        // /dev/full opens but fails every write for lack of space. Up to 200 chunks of 1152 stereo
        // frames are written, stopping at the first failure. The check passes when either a Write
        // or the Close reported the failure.
        ASSERT_TRUE(w.Open("/dev/full"));
        w.SetInSampleRate(44100);
        w.SetChannels(2);
        ASSERT_TRUE(w.Start());
        std::vector<int16_t> pcm(1152, 500);
        bool ok = true;
        for (int i = 0; i < 200 && ok; ++i) ok = w.Write(pcm.data(), pcm.data(), 1152);
        EXPECT_FALSE(ok && w.Close());
    }
}

}  // namespace
}  // namespace brevimo
