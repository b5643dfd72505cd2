// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Ogg Vorbis writer on its own: the choice of rate, channels and nominal bit rate, the
// serial numbers, and files read back page by page by our own parser and as audio and tags by
// FFmpeg and TagLib.
#include <gtest/gtest.h>
#include <taglib/flacpicture.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <cstdlib>
#include <map>

#include "sources/InputTypes.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"
#include "writers/OggDecode.h"
#include "writers/OggWriter.h"

namespace brevimo {
namespace {

using test::TempDir;

// SnapOggBitrate rounds to the nearest listed bit rate, with ties going down. 104 lies midway
// between 96 and 112 and gives 96, while 105 gives 112; 440, midway between 400 and 480, gives
// 400. Values above the list cap at 480, and zero or negative values give 8.
TEST(OggEncodingChoice, SnapsToTheListWithTiesGoingDown) {
    const std::pair<int, int> cases[] = {{128, 128}, {500, 480}, {480, 480}, {479, 480}, {440, 400},
                                         {20, 16},   {21, 24},   {7, 8},     {-5, 8},    {0, 8},
                                         {100, 96},  {104, 96},  {105, 112}};
    for (const auto& [requested, snapped] : cases)
        EXPECT_EQ(SnapOggBitrate(requested), snapped) << requested;
}

// Each case sets the OGG settings and the source facts, then expects the chosen rate, channel
// count and nominal kbit/s. A zero stored rate or channel count takes the source's. A zero stored
// bit rate takes an MP3 or Ogg source's own bit rate, snapped; for other sources one is chosen by
// the output rate. The result is then clamped into the range allowed at that rate and channel
// count, so 20 at 44100 Hz stereo rises to 48 and 64 at 8000 Hz mono falls to 40.
TEST(OggEncodingChoice, FromSettingsAndSource) {
    const struct {
        const char* what;
        int autoParam, rate, channels, kbps;          // OGG settings
        int typeCode, srcRate, srcChannels, srcKbps;  // the source
        int expectRate, expectChannels, expectKbps;
    } cases[] = {
        {"128 kept", 0, 44100, 2, 128, kInputWav, 44100, 2, 0, 44100, 2, 128},
        {"500 capped at 480", 0, 44100, 2, 500, kInputWav, 44100, 2, 0, 44100, 2, 480},
        {"20 snaps to 16, raised to 48", 0, 44100, 2, 20, kInputWav, 44100, 2, 0, 44100, 2, 48},
        {"8 kHz mono caps 64 at 40", 0, 8000, 1, 64, kInputWav, 44100, 2, 0, 8000, 1, 40},
        {"Auto, 22050 Hz stereo", 1, 44100, 2, 128, kInputWav, 22050, 2, 0, 22050, 2, 64},
        {"Auto, 8000 Hz mono", 1, 44100, 2, 128, kInputWav, 8000, 1, 0, 8000, 1, 16},
        {"Auto, 48000 Hz mono", 1, 22050, 2, 32, kInputWav, 48000, 1, 0, 48000, 1, 64},
        {"Auto takes no range: 32 kHz mono", 1, 0, 0, 0, kInputWav, 32000, 1, 0, 32000, 1, 32},
        {"rate and channels of the source", 0, 0, 0, 160, kInputWav, 22050, 1, 0, 22050, 1, 80},
        {"MP3 input's bit rate", 0, 44100, 2, 0, kInputMp3, 44100, 2, 100, 44100, 2, 96},
        {"Ogg input's bit rate", 0, 44100, 2, 0, kInputOgg, 44100, 2, 500, 44100, 2, 480},
        {"other input: by rate", 0, 16000, 2, 0, kInputFlac, 44100, 2, 900, 16000, 2, 32},
        {"three channels count as mono", 0, 32000, 3, 320, kInputWav, 44100, 2, 0, 32000, 1, 160},
        // Rates the encoder cannot take at a nominal bit rate move to the nearest usual one.
        {"Auto, 96000 Hz stereo", 1, 0, 0, 0, kInputWav, 96000, 2, 0, 48000, 2, 128},
        {"96000 Hz asked for", 0, 96000, 1, 8, kInputWav, 44100, 2, 0, 48000, 1, 32},
        {"Auto, 6000 Hz mono", 1, 0, 0, 0, kInputWav, 6000, 1, 0, 8000, 1, 16},
        // Unlisted rates the encoder takes keep their rate and get what it accepts there.
        {"37800 Hz stereo", 0, 0, 0, 480, kInputWav, 37800, 2, 0, 37800, 2, 320},
        {"50000 Hz mono", 0, 0, 0, 20, kInputWav, 50000, 1, 0, 50000, 1, 32},
    };
    // SCOPED_TRACE labels every failure in this iteration with the case's description.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        s.AutoDestOGGEncodingParam = c.autoParam;
        s.OGGSampleRate = c.rate;
        s.OGGChannels = c.channels;
        s.OGGBitRate = c.kbps;
        const OggEncoding e =
            SelectOggEncoding(s, {c.typeCode, c.srcRate, c.srcChannels, c.srcKbps});
        EXPECT_EQ(e.sampleRate, c.expectRate);
        EXPECT_EQ(e.channels, c.expectChannels);
        EXPECT_EQ(e.kbps, c.expectKbps);
    }
}

// Whatever the settings and the source, the choice is one the encoder sets up.
TEST(OggEncodingChoice, AlwaysOneTheEncoderAccepts) {
    // Sweeps 24 source rates, both channel counts, auto on and off, and six stored bit rates,
    // which makes 576 choices. Rate and channels are taken from the source, and each choice is
    // checked with OggEncoderAccepts, including rates far outside the listed ones.
    const int rates[] = {1000,  4000,  7999,  8000,  9000,  11025,  12000,  16000,
                         19000, 22050, 24000, 26000, 32000, 37800,  44100,  48000,
                         50000, 50001, 64000, 88200, 96000, 176400, 192000, 384000};
    for (int rate : rates)
        for (int channels : {1, 2})
            for (int autoParam : {0, 1})
                for (int kbps : {0, 8, 16, 64, 128, 480}) {
                    Settings s;
                    s.AutoDestOGGEncodingParam = autoParam;
                    s.OGGSampleRate = 0;
                    s.OGGChannels = 0;
                    s.OGGBitRate = kbps;
                    const OggEncoding e = SelectOggEncoding(s, {kInputWav, rate, channels, 0});
                    EXPECT_TRUE(OggEncoderAccepts(e.sampleRate, e.channels, e.kbps))
                        << rate << " Hz " << channels << " ch " << kbps << " kbit/s auto "
                        << autoParam << " -> " << e.sampleRate << " Hz " << e.kbps;
                }
    // The range table lies within what the encoder takes at each listed rate.
    for (int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        for (int channels : {1, 2}) {
            // The table's ends for each listed rate must themselves be accepted, so
            // OggBitrateRange never offers a bit rate the encoder refuses.
            int lo = 0, hi = 0;
            ASSERT_TRUE(OggBitrateRange(rate, channels, lo, hi));
            EXPECT_TRUE(OggEncoderAccepts(rate, channels, lo)) << rate << " " << lo;
            EXPECT_TRUE(OggEncoderAccepts(rate, channels, hi)) << rate << " " << hi;
        }
}

// OggSerialForPosition(n) must equal the nth value that std::rand gives after std::srand(1), so
// the first two files get different serials.
TEST(OggSerial, NthFileGetsTheNthValueOfTheUnseededGenerator) {
    // Seeding with 1 restarts the sequence a program gets without seeding.
    std::srand(1);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(OggSerialForPosition(n), std::rand()) << n;
    EXPECT_NE(OggSerialForPosition(1), OggSerialForPosition(2));
}

// Writes `frames` frames of tones in uneven chunks and ends the stream.
std::vector<int16_t> WriteTones(COggWriter& w, int rate, int channels, int frames) {
    const std::vector<int16_t> tones = test::Tones(channels, frames, rate);
    std::vector<int16_t> left, right;
    for (int done = 0, k = 0; done < frames; ++k) {
        // Every third chunk (k = 0, 3, 6 and so on) is 1152 frames, and the others are 1 + (517k
        // mod 3000). The sizes therefore start 1152, 518, 1035, 1152, 2069, 2586, and the last
        // chunk is trimmed to what remains. For mono, nullptr goes as the right channel.
        const int n = std::min(frames - done, (k % 3 == 0) ? 1152 : 1 + 517 * k % 3000);
        left.assign(size_t(n), 0);
        right.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            left[size_t(i)] = tones[size_t(done + i) * size_t(channels)];
            if (channels == 2) right[size_t(i)] = tones[size_t(done + i) * 2 + 1];
        }
        EXPECT_TRUE(w.Write(left.data(), channels == 2 ? right.data() : nullptr, n));
        done += n;
    }
    // A zero-length write with null pointers ends the stream. The tones are returned as the
    // interleaved reference for the decoding checks.
    EXPECT_TRUE(w.Write(nullptr, nullptr, 0));
    return tones;
}

// The pages of a finished file: one stream with this serial, opening with the three header
// packets on pages of their own, ending with the only last-page flag.
void ExpectWholeStream(const test::OggLayout& f, uint32_t serial) {
    ASSERT_TRUE(f.ok);
    ASSERT_GE(f.packets.size(), 3u);
    int headerPages = 0;
    // Counts the pages needed to finish the three header packets. If the first page ends one
    // packet and the second ends two, headerPages becomes 2. Header pages must carry granule 0,
    // since no audio has been coded yet.
    for (int ended = 0; ended < 3; ++headerPages)
        ended += f.pages[size_t(headerPages)].packetsEnded;
    for (int i = 0; i < headerPages; ++i) EXPECT_EQ(f.pages[size_t(i)].granule, 0) << i;
    EXPECT_EQ(f.pages[0].packetsEnded, 1) << "the identification header stands alone";
    // Every page must carry the stream's serial and a sequence number equal to its index. The
    // first-page flag (2) may appear only on page 0, and the last-page flag (4) only on the final
    // page.
    for (size_t i = 0; i < f.pages.size(); ++i) {
        EXPECT_EQ(f.pages[i].serial, serial);
        EXPECT_EQ(f.pages[i].sequence, i);
        EXPECT_EQ((f.pages[i].flags & 2) != 0, i == 0);
        EXPECT_EQ((f.pages[i].flags & 4) != 0, i + 1 == f.pages.size());
    }
    // The audio starts on a fresh page.
    if (f.pages.size() > size_t(headerPages)) {
        // The first audio page must not have the continuation flag, so no header packet spills
        // into it.
        EXPECT_EQ(f.pages[size_t(headerPages)].flags & 1, 0);
    }
}

TEST(OggWriter, FilesReadBackByIndependentDecoders) {
    const struct {
        int rate, channels, kbps, frames;
    } cases[] = {
        {44100, 2, 128, 44100 * 3},
        {8000, 1, 40, 8000 * 3 + 77},
        {22050, 2, 64, 22050 * 2 + 5},
        {48000, 1, 224, 48000},
    };
    // Each case writes with serial 12345 plus the rate. It then reads the file back three ways:
    // with our own page parser, with FFmpeg's decoder, and with TagLib.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + " ch");
        TempDir dir;
        const std::string path = dir / "t.ogg";
        COggWriter w;
        ASSERT_TRUE(w.Open(path));
        ASSERT_TRUE(w.SetEncoding(c.rate, c.channels, c.kbps * 1000));
        ASSERT_TRUE(w.WriteHeaders(12345 + c.rate));
        const auto tones = WriteTones(w, c.rate, c.channels, c.frames);
        ASSERT_TRUE(w.Close());
        EXPECT_TRUE(w.Close()) << "twice is harmless";

        const test::OggLayout f = test::ReadOggLayout(path);
        ExpectWholeStream(f, uint32_t(12345 + c.rate));
        // The last page's granule is the total frame count, so an odd count such as 24077 frames
        // must come out exactly rather than rounded to a block.
        EXPECT_EQ(f.pages.back().granule, c.frames);
        const auto id = test::ParseIdentification(f.packets[0]);
        ASSERT_TRUE(id.ok);
        EXPECT_EQ(id.rate, c.rate);
        EXPECT_EQ(id.channels, c.channels);
        EXPECT_EQ(id.nominal, c.kbps * 1000);
        // Only a nominal bit rate is set, so the maximum and minimum fields of the identification
        // header must be zero or negative.
        EXPECT_LE(id.maximum, 0) << "no upper limit";
        EXPECT_LE(id.minimum, 0) << "no lower limit";

        const test::FfmpegAudio a = test::DecodeOggWithFfmpeg(path);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.rate, c.rate);
        EXPECT_EQ(a.channels, c.channels);
        // The decoded sample count must match the input exactly, which requires the final granule
        // to trim the last block's padding. A correlation of 0.99 at the best lag allows for lossy
        // coding.
        EXPECT_EQ(a.samples.size(), tones.size());
        EXPECT_GT(test::AlignedCorrelation(tones, a.samples, c.channels), 0.99);

        TagLib::Ogg::Vorbis::File tf(path.c_str());
        ASSERT_TRUE(tf.isValid());
        EXPECT_EQ(tf.audioProperties()->bitrateNominal(), c.kbps * 1000);
        EXPECT_TRUE(tf.tag()->isEmpty()) << "no comments were set";
    }
}

// Ending the stream straight after the headers must still give a complete file. Its last page has
// granule 0, FFmpeg decodes it to no samples, and TagLib accepts it. Ending twice succeeds, but
// audio after the end is refused.
TEST(OggWriter, EndRightAfterTheHeadersGivesAnEmptyStream) {
    TempDir dir;
    const std::string path = dir / "empty.ogg";
    COggWriter w;
    ASSERT_TRUE(w.Open(path));
    ASSERT_TRUE(w.SetEncoding(44100, 2, 128000));
    ASSERT_TRUE(w.WriteHeaders(7));
    ASSERT_TRUE(w.Write(nullptr, nullptr, 0));
    EXPECT_TRUE(w.Write(nullptr, nullptr, 0)) << "ending twice is harmless";
    EXPECT_FALSE(w.Write(std::vector<int16_t>(10).data(), nullptr, 10)) << "nothing after the end";
    ASSERT_TRUE(w.Close());

    const test::OggLayout f = test::ReadOggLayout(path);
    ExpectWholeStream(f, 7);
    EXPECT_EQ(f.pages.back().granule, 0);
    const test::FfmpegAudio a = test::DecodeOggWithFfmpeg(path);
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.samples.empty());
    TagLib::Ogg::Vorbis::File tf(path.c_str());
    EXPECT_TRUE(tf.isValid());
}

// Each track text is tried in turn. "07" and "3/12" are written as TRACKNUMBER, while "0", "abc"
// and the empty text are left out. A comment that is not valid UTF-8 and an empty composer are
// skipped. The rest appear in a fixed order, with TRACKNUMBER last.
TEST(OggWriter, CommentsInOrderAsUtf8) {
    const struct {
        std::string track;
        bool written;
    } tracks[] = {{"07", true}, {"3/12", true}, {"0", false}, {"abc", false}, {"", false}};
    for (const auto& t : tracks) {
        SCOPED_TRACE("track '" + t.track + "'");
        TempDir dir;
        const std::string path = dir / "tags.ogg";
        TagRecord r;
        r.title = "Café Noir";
        r.artist = "Bänd 東京";
        r.album = "Album";
        r.year = "1999-04";
        r.genre = "Jazz";
        r.comment = std::string("bad \xE9 text");  // not UTF-8: skipped
        r.composer = "";                           // empty: skipped
        r.copyright = "(c) Us";
        r.trackText = t.track;
        COggWriter w;
        ASSERT_TRUE(w.Open(path));
        ASSERT_TRUE(w.SetEncoding(22050, 1, 48000));
        w.SetTags(r);
        ASSERT_TRUE(w.WriteHeaders(1));
        WriteTones(w, 22050, 1, 22050);
        ASSERT_TRUE(w.Close());

        // Our parser reads the raw comment packet, so this checks both the field names and their
        // order. Non-ASCII text must be kept as UTF-8 bytes.
        std::vector<std::string> expected = {"TITLE=Café Noir", "ARTIST=Bänd 東京",
                                             "ALBUM=Album",     "DATE=1999-04",
                                             "GENRE=Jazz",      "COPYRIGHT=(c) Us"};
        if (t.written) expected.push_back("TRACKNUMBER=" + t.track);
        const test::OggLayout f = test::ReadOggLayout(path);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(test::ParseComments(f.packets[1]), expected);

        TagLib::Ogg::Vorbis::File tf(path.c_str());
        ASSERT_TRUE(tf.isValid());
        const auto fields = tf.tag()->fieldListMap();
        EXPECT_EQ(fields["TITLE"].toString().to8Bit(true), "Café Noir");
        EXPECT_EQ(fields["ARTIST"].toString().to8Bit(true), "Bänd 東京");
        EXPECT_FALSE(fields.contains("COMMENT"));
        EXPECT_FALSE(fields.contains("COMPOSER"));
        EXPECT_EQ(fields.contains("TRACKNUMBER"), t.written);

        test::FfmpegAudio a = test::DecodeOggWithFfmpeg(path);
        ASSERT_TRUE(a.ok);
        std::map<std::string, std::string> tags = {{"TITLE", "Café Noir"}, {"ARTIST", "Bänd 東京"},
                                                   {"ALBUM", "Album"},     {"DATE", "1999-04"},
                                                   {"GENRE", "Jazz"},      {"COPYRIGHT", "(c) Us"}};
        // FFmpeg reports TRACKNUMBER under the key "track", so the expected map uses that name.
        if (t.written) tags["track"] = t.track;  // FFmpeg's name for TRACKNUMBER
        EXPECT_EQ(a.tags, tags);
    }
}

// /dev/full opens but fails every write. Up to 2000 stereo chunks of 1152 frames must turn up a
// failure. After that, ending the stream and Close must also fail.
TEST(OggWriter, FailuresAreReported) {
    TempDir dir;
    {
        // A full device: the pages cannot all be written, and the writer says so.
        COggWriter w;
        ASSERT_TRUE(w.Open("/dev/full"));
        ASSERT_TRUE(w.SetEncoding(44100, 2, 128000));
        bool ok = w.WriteHeaders(1);
        const std::vector<int16_t> chunk(1152, 1000);
        for (int i = 0; ok && i < 2000; ++i) ok = w.Write(chunk.data(), chunk.data(), 1152);
        EXPECT_FALSE(ok) << "a lost page is seen before the end";
        EXPECT_FALSE(w.Write(nullptr, nullptr, 0));
        EXPECT_FALSE(w.Close());
    }
    {
        // Headers alone fit the stream buffer; the close still finds them unwritten.
        COggWriter w;
        ASSERT_TRUE(w.Open("/dev/full"));
        ASSERT_TRUE(w.SetEncoding(8000, 1, 16000));
        // The results of WriteHeaders and of ending the stream are ignored here; only Close has to
        // report the loss.
        w.WriteHeaders(1);
        w.Write(nullptr, nullptr, 0);
        EXPECT_FALSE(w.Close());
    }
    {
        // A stream never ended is not a finished file.
        COggWriter w;
        ASSERT_TRUE(w.Open(dir / "open.ogg"));
        ASSERT_TRUE(w.SetEncoding(44100, 1, 64000));
        ASSERT_TRUE(w.WriteHeaders(1));
        // Close must fail when the headers went out but the stream was never ended with a
        // zero-length write.
        EXPECT_FALSE(w.Close());
    }
    {
        COggWriter w;
        // SetEncoding needs a successfully opened file. After a refused encoding, WriteHeaders and
        // Write fail too, yet Close still returns true.
        EXPECT_FALSE(w.Open(dir / "missing/x.ogg"));
        EXPECT_FALSE(w.SetEncoding(44100, 2, 128000));
        ASSERT_TRUE(w.Open(dir / "refused.ogg"));
        EXPECT_FALSE(w.SetEncoding(96000, 2, 128000)) << "no nominal bit rate at 96 kHz";
        EXPECT_FALSE(w.WriteHeaders(1));
        EXPECT_FALSE(w.Write(nullptr, nullptr, 0));
        EXPECT_TRUE(w.Close());
    }
}

}  // namespace
}  // namespace brevimo

namespace brevimo {
namespace {

// VorbisComments turns a TagRecord into ordered name/value pairs. Title, date and track come
// first, then the extra fields in their given order, with each value as its own entry, so
// ALBUMARTIST A and B become two entries. An extra DATE that extends the year replaces the year's
// entry. How gains and pictures are written depends on the stream type.
TEST(VorbisCommentFields, FurtherFieldsGainsAndPictures) {
    TagRecord r;
    r.title = "T";
    r.year = "2004";
    r.trackText = "3";
    r.extra = {{"ALBUMARTIST", {"A", "B"}},
               {"DATE", {"2004-05-06"}},
               {"REPLAYGAIN_ALBUM_GAIN", {"+1.25 dB"}},
               {"REPLAYGAIN_TRACK_GAIN", {"-6.50 dB"}},
               {"REPLAYGAIN_TRACK_PEAK", {"0.98"}}};
    r.pictures = {TagRecord::Picture{4, "image/png", "Back", std::string("\x89PNG\r\n\x1A\n", 8)}};
    using Comments = std::vector<std::pair<std::string, std::string>>;
    const Comments head = {{"TITLE", "T"},
                           {"DATE", "2004-05-06"},
                           {"TRACKNUMBER", "3"},
                           {"ALBUMARTIST", "A"},
                           {"ALBUMARTIST", "B"}};

    Comments flac = head;
    flac.insert(flac.end(), {{"REPLAYGAIN_ALBUM_GAIN", "+1.25 dB"},
                             {"REPLAYGAIN_TRACK_GAIN", "-6.50 dB"},
                             {"REPLAYGAIN_TRACK_PEAK", "0.98"}});
    // For FLAC, the ReplayGain fields pass through unchanged and no picture entry is added.
    EXPECT_EQ(VorbisComments(r, CommentStream::kFlac), flac) << "FLAC keeps pictures in blocks";

    // Opus: R128 gains in 1/256 dB towards -23 LUFS, no REPLAYGAIN_* and no peak.
    Comments opus = head;
    // Each R128 value is the ReplayGain dB minus 5, times 256. So +1.25 dB gives (1.25 - 5) * 256
    // = -960, and -6.50 dB gives -11.5 * 256 = -2944. The track peak gets no Opus entry, and the
    // picture follows as the last entry.
    opus.insert(opus.end(), {{"R128_ALBUM_GAIN", "-960"}, {"R128_TRACK_GAIN", "-2944"}});
    Comments got = VorbisComments(r, CommentStream::kOpus);
    ASSERT_EQ(got.size(), opus.size() + 1);
    EXPECT_EQ(Comments(got.begin(), got.end() - 1), opus);
    EXPECT_EQ(got.back().first, "METADATA_BLOCK_PICTURE");

    // The picture block: type, MIME, description, facts, length, bytes (TagLib reads it back).
    const std::string block = got.back().second;
    TagLib::FLAC::Picture p;
    ASSERT_TRUE(p.parse(
        TagLib::ByteVector::fromBase64(TagLib::ByteVector(block.data(), unsigned(block.size())))));
    EXPECT_EQ(p.type(), TagLib::FLAC::Picture::BackCover);
    EXPECT_EQ(p.mimeType(), "image/png");
    EXPECT_EQ(p.description(), "Back");
    EXPECT_EQ(p.data(), TagLib::ByteVector("\x89PNG\r\n\x1A\n", 8));

    // A date that is not the year's more precise form leaves the year in its place.
    r.extra = {{"DATE", {"1999-01-01"}}};
    r.pictures.clear();
    EXPECT_EQ(
        VorbisComments(r),
        (Comments{{"TITLE", "T"}, {"DATE", "2004"}, {"TRACKNUMBER", "3"}, {"DATE", "1999-01-01"}}));

    // Results out of range clamp to the 16-bit limits: 200 dB gives (200 - 5) * 256, far above
    // 32767, so 32767. The unit is optional, as "-200" shows, but text with no number gives an
    // empty string.
    const std::pair<const char*, const char*> gains[] = {{"-6.50 dB", "-2944"},
                                                         {"+5 dB", "0"},
                                                         {"0.00 dB", "-1280"},
                                                         {"200 dB", "32767"},
                                                         {"-200", "-32768"},
                                                         {"dB", ""},
                                                         {"", ""}};
    for (auto [gain, r128] : gains) EXPECT_EQ(R128GainFromReplayGain(gain), r128) << gain;
}

}  // namespace
}  // namespace brevimo
