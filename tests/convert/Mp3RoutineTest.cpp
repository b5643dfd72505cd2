// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 output end to end on a scripted source: encoder parameters as the frame headers show them,
// the PCM the encoder received as a decoder gives it back, and the tag blocks around the audio.
#include <gtest/gtest.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cstring>

#include "base/PathUtils.h"
#include "convert/routines/ConversionRoutine.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"

namespace brevimo {
namespace {

using test::DecodeMp3;
using test::ReadFile;
using test::TempDir;

// Serves steady tones with the stream facts, tags and raw ID3 blocks it is given.
class ScriptedSource : public CAudioSource {
public:
    // Stream facts for the next source to open. The defaults are one second of 16-bit stereo at
    // 44100 Hz, with no tags and no raw blocks.
    struct Script {
        int rate = 44100, channels = 2, width = 16, frames = 44100;
        int channelMode = 4, kbps = 0;
        bool tags = false;
        std::string track = "07";
        std::vector<uint8_t> id3v1, id3v2;
    };
    // Open copies this, so each test sets it before Convert and the run keeps those facts even if
    // the test changes next later.
    static Script next;

    void Close() override {}
    int Open(const std::string&, int) override {
        m_script = next;
        m_sampleRate = m_script.rate;
        m_channels = m_outputChannels = m_script.channels;
        m_bitsPerSample = m_script.width;
        m_channelMode = m_script.channelMode;
        m_bitrateKbps = m_script.kbps;
        // The length is counted in frames, which is the figure ReadChunk counts down against.
        m_length = uint64_t(m_script.frames);
        return 1;
    }
    // Samples are planar: plane 0 holds channel 0, and every other channel writes plane 1. A mono
    // script therefore fills plane 0 only.
    int ReadChunk(PcmBlock& block) override {
        void* left = block.planes[0];
        void* right = block.planes[1];
        const int n = std::min(kChunkFrames, m_script.frames - m_done);
        // A return of 0 marks the end of the stream once all frames are served.
        if (n <= 0) return 0;
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < m_script.channels; ++c) {
                const int16_t s = test::ToneSample(c, m_done + k, m_script.rate);
                void* buf = c == 0 ? left : right;
                // 8-bit samples are unsigned: the tone's top byte plus 128. For example, s = 1000
                // gives 3 + 128 = 131.
                if (m_script.width == 16)
                    static_cast<int16_t*>(buf)[k] = s;
                else
                    static_cast<uint8_t*>(buf)[k] = uint8_t((s >> 8) + 128);
            }
        m_done += n;
        // The position follows the frames served so far, so progress can be measured against
        // m_length.
        m_position = uint64_t(m_done);
        return n;
    }
    // A null pointer tells the routine the input has no ID3v1 block.
    const uint8_t* GetId3v1Tag() override {
        return m_script.id3v1.empty() ? nullptr : m_script.id3v1.data();
    }
    const uint8_t* GetId3v2Tag(int* size) override {
        *size = static_cast<int>(m_script.id3v2.size());
        return m_script.id3v2.empty() ? nullptr : m_script.id3v2.data();
    }
    // With tags off this returns false, which the tag tests treat as an untagged input. The empty
    // composer is expected to produce no TCOM frame.
    bool GetTags(TagRecord& tags) override {
        if (!m_script.tags) return false;
        tags.title = "Source Title", tags.artist = "Source Artist", tags.album = "Source Album";
        tags.year = "1977", tags.genre = "Disco", tags.comment = "kept";
        tags.trackText = m_script.track;
        tags.composer = "", tags.copyright = "Source Rights";
        return true;
    }

    // What the source delivered, as 16-bit interleaved samples (8-bit ones widened).
    static std::vector<int16_t> Delivered(const Script& script) {
        std::vector<int16_t> out = test::Tones(script.channels, script.frames, script.rate);
        if (script.width == 8)
            for (auto& s : out) s = static_cast<int16_t>((s >> 8) * 256);
        return out;
    }

private:
    Script m_script;
    int m_done = 0;
};
ScriptedSource::Script ScriptedSource::next;

// One conversion: a fresh temporary folder, settings at their defaults, a progress recorder, and
// only the bass maker filled.
struct Mp3Run {
    TempDir dir;
    Settings settings;
    test::RecordingProgress progress;
    SourceMakers makers;
    std::string target;

    Mp3Run() {
        makers.bass = [] { return std::make_unique<ScriptedSource>(); };
        target = dir / "out.mp3";
    }
    // The input file is never written, because the scripted source ignores its path. The batch
    // number is the position the custom track number takes, and the tests read 1 as success and 0
    // as failure.
    int Convert(int typeCode = kInputWav, const std::string& name = "in.wav", int batch = 1) {
        RoutineContext ctx{typeCode, dir / name, target, progress, settings, batch, makers};
        return ConvertToMp3(ctx);
    }
    // Turns off automatic parameters. In the cases below, mode 4 and a zero rate or bit rate take
    // the source's value.
    void Manual(int mode, int rate, int kbps) {
        settings.AutoDestMP3EncodingParam = 0;
        settings.MP3ChannelMode = mode;
        settings.MP3SampleRate = rate;
        settings.MP3BitRate = kbps;
    }
};

// Channel c of interleaved samples as a mono stream.
std::vector<int16_t> Channel(const std::vector<int16_t>& samples, int channels, int c) {
    // Picks every channels-th sample starting at c. Any trailing partial frame is dropped.
    std::vector<int16_t> out(samples.size() / channels);
    for (size_t i = 0; i < out.size(); ++i) out[i] = samples[i * channels + c];
    return out;
}

bool EndsWithId3v1(const std::string& bytes) {
    // An ID3v1 block is the final 128 bytes of the file and starts with "TAG".
    return bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0;
}

// With automatic settings the output keeps the source's rate, but never goes below 11025 Hz, and
// keeps its channel count. Two seconds of audio are encoded.
TEST(Mp3Routine, AutoSettingsKeepTheSourceFormat) {
    const struct {
        int rate, channels, mode, kbps;
    } cases[] = {
        // The encoder's own defaults: joint stereo for two channels, about 11:1 compression.
        {44100, 2, 1, 128},
        {22050, 1, 3, 32},
        {6000, 2, 1, 48},  // below 11025 Hz: 11025 Hz at 24 kbit/s per channel
        {8000, 1, 3, 24},
    };
    for (const auto& c : cases) {
        ScriptedSource::next = {};
        ScriptedSource::next.rate = c.rate;
        ScriptedSource::next.channels = c.channels;
        // Two seconds of frames at whatever the source rate is.
        ScriptedSource::next.frames = c.rate * 2;
        Mp3Run run;
        ASSERT_EQ(run.Convert(), 1);
        const test::Mp3Stream s = DecodeMp3(run.target);
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch");
        ASSERT_TRUE(s.ok);
        // The frame header's channel mode field uses the MPEG values: 0 stereo, 1 joint stereo, 2
        // dual channel, 3 single channel.
        EXPECT_EQ(s.rate, std::max(c.rate, 11025));
        EXPECT_EQ(s.channels, c.channels);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.bitrate, c.kbps);
        EXPECT_TRUE(s.constantBitrate);
        // Below 11025 Hz the audio is resampled, so the decoded samples no longer line up one for
        // one with the delivered ones.
        if (c.rate >= 11025) {
            EXPECT_GT(test::AlignedSnrDb(ScriptedSource::Delivered(ScriptedSource::next), s.samples,
                                         c.channels),
                      20.0);
        }
        // The default tag source is the input, and this one has no tags: no tag at all.
        const std::string bytes = ReadFile(run.target);
        // 0xFF is the first byte of an MPEG frame sync, so no ID3v2 header comes before the audio.
        EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
        EXPECT_FALSE(EndsWithId3v1(bytes));
        // The last progress report is the same "pos 200" for every rate in the table.
        EXPECT_EQ(run.progress.calls.back(), "pos 200");
    }
}

// Cases cover a dual-channel or unknown-mode MP3 input becoming stereo, the source's 100 kbps
// snapping down to 96, and rate-dependent caps: 64 at 8000 Hz, 160 at 22050 Hz, and a floor of 32
// at 44100 Hz. They also cover 150 snapping to 144, and 8000 Hz stereo getting 16 per channel, 32
// in all.
TEST(Mp3Routine, ManualSettingsReachTheFrameHeader) {
    const struct {
        const char* what;
        int typeCode, srcRate, srcChannels, srcMode, srcKbps;
        int mode, rate, kbps;
        int expectRate, expectMode, expectKbps;
    } cases[] = {
        {"MP3 input, dual channel", kInputMp3, 44100, 2, 2, 128, 4, 0, 128, 44100, 0, 128},
        {"MP3 input, mode unknown", kInputMp3, 44100, 2, 4, 128, 4, 0, 128, 44100, 0, 128},
        {"MP3 input's mode and bit rate", kInputMp3, 44100, 2, 1, 100, 4, 0, 0, 44100, 1, 96},
        {"stereo input as joint stereo", kInputWav, 44100, 2, 4, 0, 4, 0, 192, 44100, 1, 192},
        {"mono input", kInputWav, 44100, 1, 4, 0, 4, 0, 96, 44100, 3, 96},
        {"8000 Hz caps at 64", kInputWav, 44100, 2, 4, 0, 0, 8000, 128, 8000, 0, 64},
        {"22050 Hz caps at 160", kInputWav, 44100, 2, 4, 0, 1, 22050, 256, 22050, 1, 160},
        {"44100 Hz raises 8 to 32", kInputWav, 44100, 2, 4, 0, 1, 44100, 8, 44100, 1, 32},
        {"150 snaps to 144", kInputWav, 22050, 2, 4, 0, 0, 0, 150, 22050, 0, 144},
        {"8000 Hz input: 16 per channel", kInputWav, 8000, 2, 4, 0, 0, 0, 0, 8000, 0, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSource::next = {};
        ScriptedSource::next.rate = c.srcRate;
        ScriptedSource::next.channels = c.srcChannels;
        ScriptedSource::next.channelMode = c.srcMode;
        ScriptedSource::next.kbps = c.srcKbps;
        Mp3Run run;
        run.Manual(c.mode, c.rate, c.kbps);
        // MP3 inputs get an .mp3 name so the routine sees a matching file.
        ASSERT_EQ(run.Convert(c.typeCode, c.typeCode == kInputMp3 ? "in.mp3" : "in.wav"), 1);
        const test::Mp3Stream s = DecodeMp3(run.target);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.rate, c.expectRate);
        EXPECT_EQ(s.mode, c.expectMode);
        EXPECT_EQ(s.bitrate, c.expectKbps);
        EXPECT_TRUE(s.constantBitrate);
    }
}

// Mode 3 forces mono output. MonoType 1 keeps the left channel, 2 the right, and 0 lets the
// encoder mix them.
TEST(Mp3Routine, MonoFromStereoAndWidenedEightBit) {
    const struct {
        const char* what;
        int width, monoType;
        // Reference channel from the delivered stereo: 0 left, 1 right, -1 the mix.
        int reference;
    } cases[] = {
        {"left channel alone", 16, 1, 0}, {"right channel alone", 16, 2, 1},
        {"encoder mixes", 16, 0, -1},     {"8-bit, right channel widened", 8, 2, 1},
        {"8-bit, mixed", 8, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSource::next = {};
        ScriptedSource::next.width = c.width;
        Mp3Run run;
        run.Manual(3, 0, 128);
        run.settings.MonoType = c.monoType;
        ASSERT_EQ(run.Convert(), 1);
        const test::Mp3Stream s = DecodeMp3(run.target);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.channels, 1);
        const auto delivered = ScriptedSource::Delivered(ScriptedSource::next);
        std::vector<int16_t> reference;
        if (c.reference >= 0) {
            reference = Channel(delivered, 2, c.reference);
        } else {
            const auto l = Channel(delivered, 2, 0), r = Channel(delivered, 2, 1);
            // The sum is taken in int, so two loud samples cannot overflow int16 before halving.
            for (size_t i = 0; i < l.size(); ++i) reference.push_back(int16_t((l[i] + r[i]) / 2));
        }
        EXPECT_GT(test::AlignedSnrDb(reference, s.samples, 1), 20.0);
    }

    // 8-bit stereo stays stereo, widened.
    ScriptedSource::next = {};
    ScriptedSource::next.width = 8;
    Mp3Run run;
    // Default automatic settings, so the 8-bit source keeps both channels.
    ASSERT_EQ(run.Convert(), 1);
    const test::Mp3Stream s = DecodeMp3(run.target);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.channels, 2);
    EXPECT_GT(test::AlignedSnrDb(ScriptedSource::Delivered(ScriptedSource::next), s.samples, 2),
              20.0);
}

// The coefficient is a percentage: 50 halves every sample and 100 leaves it unchanged. The
// reference is scaled in float and truncated.
TEST(Mp3Routine, Amplification) {
    for (int coeff : {50, 100}) {
        ScriptedSource::next = {};
        Mp3Run run;
        run.settings.AmplifyMp3 = 1;
        run.settings.AmplifyMp3Coeff = coeff;
        ASSERT_EQ(run.Convert(), 1);
        auto reference = ScriptedSource::Delivered(ScriptedSource::next);
        for (auto& v : reference)
            v = static_cast<int16_t>(static_cast<float>(v) * (static_cast<float>(coeff) / 100.0f));
        EXPECT_GT(test::AlignedSnrDb(reference, DecodeMp3(run.target).samples, 2), 20.0) << coeff;
    }
}

std::string V2Text(TagLib::MPEG::File& f, const char* id) {
    if (!f.ID3v2Tag()) return "<no tag>";
    const auto& list = f.ID3v2Tag()->frameListMap()[id];
    return list.isEmpty() ? "<none>" : list.front()->toString().to8Bit(true);
}

// MP3WriteID3Version picks the blocks: 0 writes ID3v1 only, 1 ID3v2 only, 2 both, and 3 neither.
// Tag type 0 uses the custom options rather than the source's tags.
TEST(Mp3Routine, CustomTagsByVersion) {
    const struct {
        int version;
        bool v2, v1;
    } cases[] = {{0, false, true}, {1, true, false}, {2, true, true}, {3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("MP3WriteID3Version " + std::to_string(c.version));
        ScriptedSource::next = {};
        ScriptedSource::next.tags = true;  // ignored: the tags are custom
        Mp3Run run;
        run.settings.MP3ID3TagType = 0;
        run.settings.MP3WriteID3Version = c.version;
        TagOptions& o = run.settings.MP3Tag;
        o.TitleAsFileName = 1;
        o.Artist = "Custom Artist";
        o.Genre = "jAzZ";
        o.TrackNumType = 1;
        // The title comes from the file name with only its last extension removed, so
        // "Live.at.Home.wav" gives "Live.at.Home". Batch 3 becomes the track.
        ASSERT_EQ(run.Convert(kInputWav, "Live.at.Home.wav", 3), 1);

        const std::string bytes = ReadFile(run.target);
        // "ID3" followed by byte 3 is an ID3v2.3 header at the very start of the file.
        EXPECT_EQ(bytes.compare(0, 4, "ID3\x03") == 0, c.v2);
        EXPECT_EQ(EndsWithId3v1(bytes), c.v1);
        TagLib::MPEG::File f(run.target.c_str());
        EXPECT_EQ(f.hasID3v2Tag(), c.v2);
        EXPECT_EQ(f.hasID3v1Tag(), c.v1);
        if (c.v2) {
            EXPECT_EQ(V2Text(f, "TIT2"), "Live.at.Home");
            EXPECT_EQ(V2Text(f, "TPE1"), "Custom Artist");
            EXPECT_EQ(V2Text(f, "TCON"), "jAzZ");
            EXPECT_EQ(V2Text(f, "TRCK"), "3") << "the batch position";
            EXPECT_EQ(V2Text(f, "TCOP"), "<none>");
        }
        if (c.v1) {
            // The last byte is the ID3v1 genre index, where Jazz is 8, and the byte before it
            // holds the track number. The ID3v2 genre keeps the text exactly as typed.
            EXPECT_EQ(uint8_t(bytes[bytes.size() - 1]), 8) << "Jazz";
            EXPECT_EQ(uint8_t(bytes[bytes.size() - 2]), 3);
            EXPECT_EQ(f.ID3v1Tag()->title().to8Bit(true), "Live.at.Home");
        }
        // The tags sit around a stream that still decodes whole.
        EXPECT_TRUE(DecodeMp3(run.target).ok);
    }
}

// ID3v2 holds the whole track number; the one-byte ID3v1 field leaves out one above 255.
TEST(Mp3Routine, TrackNumberIsWholeInId3v2) {
    // TrackNumType 2 uses CustomTrackNum. Zero writes no TRCK frame at all.
    const std::pair<int, std::string> cases[] = {{300, "300"},  {256, "256"}, {65535, "65535"},
                                                 {0, "<none>"}, {7, "7"},     {255, "255"}};
    for (const auto& [custom, trck] : cases) {
        ScriptedSource::next = {};
        Mp3Run run;
        run.settings.MP3ID3TagType = 0;
        run.settings.MP3WriteID3Version = 2;
        run.settings.MP3Tag.TrackNumType = 2;
        run.settings.MP3Tag.CustomTrackNum = custom;
        ASSERT_EQ(run.Convert(), 1);
        TagLib::MPEG::File f(run.target.c_str());
        EXPECT_EQ(V2Text(f, "TRCK"), trck) << custom;
        ASSERT_TRUE(f.hasID3v1Tag());
        // The one-byte ID3v1 field holds 0 to 255, so 256 and above leave it 0.
        EXPECT_EQ(f.ID3v1Tag()->track(), unsigned(custom <= 255 ? custom : 0)) << custom;
    }
}

TEST(Mp3Routine, Mp3InputTagsAreCopiedByteForByte) {
    // Blocks no builder of ours makes: revision 2.4 with a user text frame, and a v1 block with
    // a comment over the full 30 bytes.
    TagLib::ID3v2::Tag v2tag;
    v2tag.setTitle("Copied");
    // addFrame gives the frame's ownership to v2tag, which deletes it.
    auto* txxx = new TagLib::ID3v2::TextIdentificationFrame("TXXX", TagLib::String::UTF8);
    txxx->setText(TagLib::StringList().append("MOOD").append("calm"));
    v2tag.addFrame(txxx);
    const TagLib::ByteVector v2 = v2tag.render(TagLib::ID3v2::v4);
    // A raw ID3v1 block: "TAG" plus a title, a 30-byte comment starting at offset 97, and genre
    // byte 17 at the end.
    std::vector<uint8_t> v1(128, 0);
    std::memcpy(v1.data(), "TAGOld Title", 12);
    std::memset(v1.data() + 97, 'c', 30);
    v1[127] = 17;

    // Tag type 1 copies the input's blocks. Every version setting from 0 to 2 keeps both blocks
    // unchanged, in place of what the version would build.
    for (int version : {0, 1, 2}) {
        ScriptedSource::next = {};
        ScriptedSource::next.id3v2.assign(v2.data(), v2.data() + v2.size());
        ScriptedSource::next.id3v1 = v1;
        ScriptedSource::next.tags = true;
        Mp3Run run;
        run.settings.MP3ID3TagType = 1;
        run.settings.MP3WriteID3Version = version;
        ASSERT_EQ(run.Convert(kInputMp3, "in.mp3"), 1);
        const std::string bytes = ReadFile(run.target);
        ASSERT_GT(bytes.size(), v2.size() + 128);
        EXPECT_EQ(bytes.compare(0, v2.size(), v2.data(), v2.size()), 0) << version;
        // The copied ID3v2 block sits directly before the first frame sync.
        EXPECT_EQ(uint8_t(bytes[v2.size()]), 0xFF);
        EXPECT_EQ(bytes.substr(bytes.size() - 128), std::string(v1.begin(), v1.end()));
        EXPECT_TRUE(DecodeMp3(run.target).ok);
    }

    // Only the blocks the input has are copied.
    ScriptedSource::next = {};
    ScriptedSource::next.id3v1 = v1;
    Mp3Run run;
    run.settings.MP3ID3TagType = 1;
    ASSERT_EQ(run.Convert(kInputMp3, "in.mp3"), 1);
    const std::string bytes = ReadFile(run.target);
    EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
    EXPECT_EQ(bytes.substr(bytes.size() - 128), std::string(v1.begin(), v1.end()));
}

// For a FLAC input, tag type 1 reads the tags through GetTags. The track text "07" becomes 7, and
// the empty composer writes no TCOM frame.
TEST(Mp3Routine, TagsFromOtherInputs) {
    for (bool tagged : {true, false}) {
        ScriptedSource::next = {};
        ScriptedSource::next.tags = tagged;
        Mp3Run run;
        run.settings.MP3ID3TagType = 1;
        run.settings.MP3WriteID3Version = 2;
        ASSERT_EQ(run.Convert(kInputFlac, "in.flac"), 1);
        const std::string bytes = ReadFile(run.target);
        TagLib::MPEG::File f(run.target.c_str());
        if (!tagged) {
            // No tags in the input: no tag at all, not empty ones.
            EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
            EXPECT_FALSE(EndsWithId3v1(bytes));
            continue;
        }
        EXPECT_EQ(V2Text(f, "TIT2"), "Source Title");
        EXPECT_EQ(V2Text(f, "TCON"), "Disco");
        EXPECT_EQ(V2Text(f, "TRCK"), "7") << "from the text 07";
        EXPECT_EQ(V2Text(f, "TCOP"), "Source Rights");
        EXPECT_EQ(V2Text(f, "TCOM"), "<none>");
        ASSERT_TRUE(f.hasID3v1Tag());
        EXPECT_EQ(f.ID3v1Tag()->genre().to8Bit(true), "Disco");
    }
}

// Each failure returns 0: a missing output folder, no source maker, too many channels, and a
// cancel.
TEST(Mp3Routine, FailuresLeaveNothingBehind) {
    {
        ScriptedSource::next = {};
        Mp3Run run;
        run.target = run.dir / "missing/out.mp3";
        EXPECT_EQ(run.Convert(), 0);
    }
    {
        Mp3Run run;
        run.makers = SourceMakers{};
        EXPECT_EQ(run.Convert(), 0);
        EXPECT_FALSE(FileExists(run.target));
    }
    {
        // A source format the chunk pump cannot take: more channels than a block holds.
        ScriptedSource::next = {};
        ScriptedSource::next.channels = PcmBlock::kMaxChannels + 1;
        Mp3Run run;
        EXPECT_EQ(run.Convert(), 0);
        EXPECT_FALSE(FileExists(run.target));
    }
    {
        ScriptedSource::next = {};
        Mp3Run run;
        int pumps = 0;
        // The cancel check counts its calls and asks to stop on the fifth. The partly written
        // output must then be gone.
        run.progress.cancelWhen = [&] { return ++pumps == 5; };
        EXPECT_EQ(run.Convert(), 0);
        EXPECT_FALSE(FileExists(run.target));
    }
}

}  // namespace
}  // namespace brevimo
