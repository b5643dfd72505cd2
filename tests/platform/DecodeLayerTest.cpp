// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The decode layer's own calls: lifecycle, handles, byte delivery, plug-ins, SoundFonts and
// tag text, and the parsers of raw bytes it uses to recognise MPEG audio and MIDI.
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <sndfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/wavfile.h>

#include <cstring>
#include <map>
#include <random>
#include <set>

#include "convert/driver/DecoderStartup.h"
#include "platform/DecodeFixtures.h"
#include "platform/bass/Bass.h"
#include "platform/bass/MidiFile.h"
#include "platform/bass/MpegProbe.h"
#include "sources/FFmpegFixtures.h"
#include "support/DebianPackages.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using namespace brevimo::bass;
using test::TempDir;
using test::WriteFile;

constexpr DWORD kEnd = ~DWORD{0};

class DecodeLayerTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string wav;
    void SetUp() override {
        wav = dir / "t.wav";
        test::WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2, 1000);
    }
    void TearDown() override {
        BASS_Free();
        BASS_PluginFree(0);
    }
};

TEST_F(DecodeLayerTest, InitialisationAndHandles) {
    EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u);
    EXPECT_EQ(BASS_StreamCreateFile(0, wav.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));  // only the no-sound device
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 0));
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);

    // Only whole files from disk.
    EXPECT_EQ(BASS_StreamCreateFile(1, wav.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_StreamCreateFile(0, wav.c_str(), 44, 0, BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_StreamCreateFile(0, (dir / "missing.wav").c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(BASS_StreamCreateFile(0, dir.path().c_str(), 0, 0, 0), 0u);  // a folder

    const HSTREAM a = BASS_StreamCreateFile(0, wav.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(a, 0u);
    EXPECT_FALSE(BASS_MusicFree(a));  // a stream is not music
    EXPECT_TRUE(BASS_StreamFree(a));
    EXPECT_FALSE(BASS_StreamFree(a));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    const HSTREAM b = BASS_StreamCreateFile(0, wav.c_str(), 0, 0, BASS_STREAM_DECODE);
    EXPECT_NE(b, a) << "a freed handle is not given out again";

    // Freeing the layer frees its channels.
    ASSERT_TRUE(BASS_Free());
    char buffer[64];
    EXPECT_EQ(BASS_ChannelGetData(b, buffer, sizeof buffer), kEnd);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_ChannelGetLength(b, BASS_POS_BYTE), ~QWORD{0});
    EXPECT_FALSE(BASS_Free());
}

TEST_F(DecodeLayerTest, DataComesInWholeFramesUntilTheEnd) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    const HSTREAM h = BASS_StreamCreateFile(0, wav.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.freq, 8000u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.flags & BASS_SAMPLE_8BITS, 0u);
    EXPECT_EQ(info.origres, 16u);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 4000u);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, 4000), 0.125);
    EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_END), std::filesystem::file_size(wav));

    std::vector<int16_t> pcm(2000);
    EXPECT_EQ(BASS_ChannelGetData(h, pcm.data(), 1023), 1020u);  // rounded down to frames
    EXPECT_EQ(pcm[0], test::ToneSample(0, 0, 8000));
    EXPECT_EQ(pcm[1], test::ToneSample(1, 0, 8000));
    EXPECT_EQ(pcm[254], test::ToneSample(0, 127, 8000));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 1020u);
    EXPECT_EQ(BASS_ChannelGetData(h, pcm.data(), 3), 0u);  // less than one frame
    EXPECT_EQ(BASS_ChannelGetData(h, pcm.data(), 4000), 2980u);
    EXPECT_EQ(pcm[0], test::ToneSample(0, 255, 8000));
    EXPECT_EQ(BASS_ChannelGetData(h, pcm.data(), 4000), kEnd);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    EXPECT_EQ(BASS_ChannelGetData(h, pcm.data(), 4000), kEnd);
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 4000u);
    EXPECT_EQ(BASS_ChannelGetData(h, nullptr, 4000), kEnd);
}

TEST_F(DecodeLayerTest, PluginsLoadOnceAndTakeTheirChannelsWithThem) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    const std::string addons = test::ProgramBinFolder() + "addons/";
    EXPECT_EQ(BASS_PluginLoad((addons + "basscd.so").c_str(), 0), 0u);  // none on this system
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    // A shared object that is no plug-in.
    EXPECT_EQ(BASS_PluginLoad("libm.so.6", 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);

    const std::string flac = dir / "t.flac";
    ASSERT_EQ(test::RunProgram({"flac", "-s", "-o", flac, wav}), 0);
    EXPECT_EQ(BASS_StreamCreateFile(0, flac.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);

    const HPLUGIN plugin = BASS_PluginLoad((addons + "bassflac.so").c_str(), 0);
    ASSERT_NE(plugin, 0u);
    EXPECT_EQ(BASS_PluginLoad((addons + "bassflac.so").c_str(), 0), plugin);
    const HPLUGIN wv = BASS_PluginLoad((addons + "basswv.so").c_str(), 0);
    ASSERT_NE(wv, 0u);
    const HSTREAM h = BASS_StreamCreateFile(0, flac.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.plugin, plugin);
    EXPECT_EQ(info.ctype, BASS_CTYPE_STREAM_PLUGIN);
    // The WAV stays with the built-in decoder.
    const HSTREAM w = BASS_StreamCreateFile(0, wav.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_TRUE(BASS_ChannelGetInfo(w, &info));
    EXPECT_EQ(info.plugin, 0u);

    EXPECT_TRUE(BASS_PluginFree(plugin));
    EXPECT_FALSE(BASS_PluginFree(plugin));
    char buffer[64];
    EXPECT_EQ(BASS_ChannelGetData(h, buffer, sizeof buffer), kEnd);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_ChannelGetData(w, buffer, sizeof buffer), 64u);
    EXPECT_EQ(BASS_StreamCreateFile(0, flac.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);
}

TEST_F(DecodeLayerTest, SoundFontsAreCheckedWhenTheyAreOpened) {
    const std::string junk = dir / "junk.sf2";
    WriteFile(junk, std::string("RIFF\x10\0\0\0WAVEfmt junk", 20));
    EXPECT_EQ(BASS_MIDI_FontInit(junk.c_str(), 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(BASS_MIDI_FontInit((dir / "none.sf2").c_str(), 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    const std::string real = test::ProgramBinFolder() + "ct4mgm.sf2";
    const HSOUNDFONT font = BASS_MIDI_FontInit(real.c_str(), 0);
    ASSERT_NE(font, 0u);
    const BASS_MIDI_FONT entry{font, -1, 0};
    EXPECT_TRUE(BASS_MIDI_StreamSetFonts(0, &entry, 1));
    const BASS_MIDI_FONT stale{font + 1000, -1, 0};
    EXPECT_FALSE(BASS_MIDI_StreamSetFonts(0, &stale, 1));
    EXPECT_TRUE(BASS_MIDI_FontFree(font));
    EXPECT_FALSE(BASS_MIDI_FontFree(font));

    EXPECT_EQ(InstallDefaultSoundFont(dir.path() + "/"), 0);
    EXPECT_NE(InstallDefaultSoundFont(test::ProgramBinFolder()), 0);
}

// The record's texts in one line: title|artist|album|genre|year|comment|track|composer|copyright.
std::string Fields(const TagRecord& r) {
    return r.title + "|" + r.artist + "|" + r.album + "|" + r.genre + "|" + r.year + "|" +
           r.comment + "|" + r.trackText + "|" + r.composer + "|" + r.copyright;
}

// The texts TAGS_Read hands over for a channel; "<none>" when it reports no tag.
std::string TagFields(HSTREAM h) {
    TagRecord r;
    if (!TAGS_Read(h, r)) return "<none>";
    EXPECT_EQ(r.track, 0) << "the number is left to the tag step";
    return Fields(r);
}

TEST_F(DecodeLayerTest, TagsComeAsARecord) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    const std::string flac = dir / "t.flac";
    ASSERT_EQ(test::RunProgram({"flac", "-s", "-T", "TITLE=Wörds", "-T", "TRACKNUMBER=3/12", "-T",
                                "COMPOSER=Comp", "-T", "DATE=1999", "-o", flac, wav}),
              0);
    BASS_PluginLoad((test::ProgramBinFolder() + "addons/bassflac.so").c_str(), 0);
    const HSTREAM h = BASS_StreamCreateFile(0, flac.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(TagFields(h), "Wörds||||1999||3/12|Comp|");
    // A file without text tags gives nothing at all, and leaves the record as it was.
    const HSTREAM w = BASS_StreamCreateFile(0, wav.c_str(), 0, 0, BASS_STREAM_DECODE);
    TagRecord kept;
    kept.title = "kept";
    EXPECT_FALSE(TAGS_Read(w, kept));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_FALSE(TAGS_Read(12345, kept));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(kept.title, "kept");
}

// WAV keeps its texts in a RIFF INFO list (as libsndfile and most tools write them), an ID3v2
// chunk, or both: every field of either reaches the record, ID3v2 first.
TEST_F(DecodeLayerTest, WavTagsFromTheInfoListAndTheId3Chunk) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    const std::string info = dir / "info.wav";
    SF_INFO sf{};
    sf.samplerate = 8000;
    sf.channels = 1;
    sf.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(info.c_str(), SFM_WRITE, &sf);
    ASSERT_NE(f, nullptr);
    const std::pair<int, const char*> strings[] = {
        {SF_STR_TITLE, "Wörds"},   {SF_STR_ARTIST, "Band"},      {SF_STR_ALBUM, "Record"},
        {SF_STR_COMMENT, "Notes"}, {SF_STR_GENRE, "Jazz"},       {SF_STR_DATE, "2004-05-01"},
        {SF_STR_TRACKNUMBER, "7"}, {SF_STR_COPYRIGHT, "(c) Us"},
    };
    for (auto [id, text] : strings) ASSERT_EQ(sf_set_string(f, id, text), 0) << text;
    std::vector<short> silence(800);
    sf_write_short(f, silence.data(), static_cast<sf_count_t>(silence.size()));
    sf_close(f);
    const HSTREAM h = BASS_StreamCreateFile(0, info.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(TagFields(h), "Wörds|Band|Record|Jazz|2004|Notes|7||(c) Us");

    // A title alone is a tag too.
    const std::string titled = dir / "titled.wav";
    sf.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    f = sf_open(titled.c_str(), SFM_WRITE, &sf);
    ASSERT_NE(f, nullptr);
    sf_set_string(f, SF_STR_TITLE, "Only");
    sf_write_short(f, silence.data(), static_cast<sf_count_t>(silence.size()));
    sf_close(f);
    const HSTREAM t = BASS_StreamCreateFile(0, titled.c_str(), 0, 0, BASS_STREAM_DECODE);
    EXPECT_EQ(TagFields(t), "Only||||||||");

    // An ID3v2 chunk added beside the INFO list wins for the fields it has.
    {
        TagLib::RIFF::WAV::File file(info.c_str());
        ASSERT_TRUE(file.isValid());
        file.ID3v2Tag()->setTitle("From ID3");
        file.ID3v2Tag()->setGenre("Rock");
        ASSERT_TRUE(file.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone));
    }
    const HSTREAM both = BASS_StreamCreateFile(0, info.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(both, 0u);
    EXPECT_EQ(TagFields(both), "From ID3|Band|Record|Rock|2004|Notes|7||(c) Us");
}

// The pages of an Ogg file, each with its header; what follows the last whole page is dropped.
std::vector<std::string> OggPages(const std::string& bytes) {
    std::vector<std::string> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        const size_t segments = static_cast<uint8_t>(bytes[at + 26]);
        size_t size = 27 + segments;
        if (at + size > bytes.size()) break;
        for (size_t i = 0; i < segments; ++i) size += static_cast<uint8_t>(bytes[at + 27 + i]);
        if (at + size > bytes.size()) break;
        pages.push_back(bytes.substr(at, size));
        at += size;
    }
    return pages;
}

int64_t Granule(const std::string& page) {
    uint64_t g = 0;
    for (int i = 7; i >= 0; --i)
        g = g << 8 | static_cast<uint8_t>(page[6 + static_cast<size_t>(i)]);
    return static_cast<int64_t>(g);
}

// Sets the page's granule position and mends its checksum.
void SetGranule(std::string& page, int64_t granule) {
    for (size_t i = 0; i < 8; ++i)
        page[6 + i] = static_cast<char>(static_cast<uint64_t>(granule) >> (8 * i));
    ogg_page p{};
    const size_t header = 27 + static_cast<uint8_t>(page[26]);
    p.header = reinterpret_cast<unsigned char*>(page.data());
    p.header_len = static_cast<long>(header);
    p.body = reinterpret_cast<unsigned char*>(page.data() + header);
    p.body_len = static_cast<long>(page.size() - header);
    ogg_page_checksum_set(&p);
}

std::string Joined(const std::vector<std::string>& pages) {
    std::string bytes;
    for (const std::string& p : pages) bytes += p;
    return bytes;
}

// The file as oggdec decodes it (the reference decoder: granule positions honoured at both ends
// of each stream, channels in WAV order).
test::DecodedWav Oggdec(const std::string& ogg) {
    const std::string wav = ogg + ".oggdec.wav";
    if (test::RunProgram({"oggdec", "-Q", "-o", wav, ogg}) != 0) return {};
    return test::ReadWav(wav);
}

// A tone oggenc has encoded, each file with a serial number of its own (so that files put
// one after another make a chained stream); empty when it could not be made.
std::string Oggenc(const TempDir& dir, const std::string& name, int rate, int channels,
                   int frames) {
    static int serial = 100;
    const std::string wav = dir / (name + ".wav"), ogg = dir / (name + ".ogg");
    test::WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels, frames);
    return test::RunProgram({"oggenc", "-Q", "-s", std::to_string(++serial), "-o", ogg, wav}) == 0
               ? ogg
               : std::string();
}

// The whole stream through the layer, in the chunks a source asks for.
struct LayerDecode {
    bool opened = false;
    DWORD rate = 0, channels = 0;
    QWORD length = 0;
    std::vector<int16_t> samples;
};

LayerDecode DecodeThroughLayer(const std::string& path) {
    LayerDecode d;
    const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    if (!h) return d;
    d.opened = true;
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(h, &info);
    d.rate = info.freq;
    d.channels = info.chans;
    d.length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    std::vector<int16_t> chunk(1152 * 2);
    for (;;) {
        const DWORD n = BASS_ChannelGetData(h, chunk.data(), 1152 * 2 * 2);
        if (n == kEnd) break;
        d.samples.insert(d.samples.end(), chunk.begin(), chunk.begin() + n / 2);
    }
    BASS_StreamFree(h);
    return d;
}

// Ogg Vorbis decodes exactly as the reference decoder does: short files at every rate, more
// channels, chained streams, streams whose first granule position moves or trims their start or
// whose last trims their end, and damaged files. The stated length is what is delivered.
TEST_F(DecodeLayerTest, OggVorbisDecodesAsOggdecDoes) {
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    struct Case {
        std::string name, path;
        test::DecodedWav expected;
        bool lengthStated = true;  // false where a hole makes the delivery shorter
    };
    std::vector<Case> cases;
    auto add = [&](const std::string& name, const std::string& path, bool stated = true) {
        test::DecodedWav expected = Oggdec(path);
        ASSERT_GT(expected.frames, 0) << name;
        cases.push_back({name, path, std::move(expected), stated});
    };
    for (int rate : {22050, 44100, 48000}) {
        for (int ms : {100, 500, 1000, 1500, 1800}) {
            const std::string name = std::to_string(rate) + "-" + std::to_string(ms);
            const int frames = static_cast<int>(int64_t{rate} * ms / 1000);
            add(name, Oggenc(dir, name, rate, 2, frames));
            ASSERT_EQ(cases.back().expected.frames, frames) << name;
        }
    }
    add("mono", Oggenc(dir, "mono", 44100, 1, 33333));
    add("3 channels", Oggenc(dir, "three", 48000, 3, 24000));
    add("6 channels", Oggenc(dir, "six", 48000, 6, 24000));

    // Chained streams play one after the other, each as it plays alone (oggdec itself loses a
    // first stream whose audio is all on one page, as the 1 s one is). A stream at another rate
    // ends the stream: what follows is not of its format.
    // The first `played` links are heard.
    auto chain = [&](const std::string& name, const std::vector<std::string>& links,
                     size_t played) {
        std::string bytes;
        test::DecodedWav expected;
        for (size_t i = 0; i < links.size(); ++i) {
            bytes += test::ReadFile(dir / (links[i] + ".ogg"));
            if (i >= played) continue;
            const test::DecodedWav alone = Oggdec(dir / (links[i] + ".ogg"));
            expected.samplerate = alone.samplerate;
            expected.channels = alone.channels;
            expected.frames += alone.frames;
            expected.samples.insert(expected.samples.end(), alone.samples.begin(),
                                    alone.samples.end());
        }
        WriteFile(dir / (name + ".ogg"), bytes);
        cases.push_back({name, dir / (name + ".ogg"), std::move(expected)});
    };
    chain("chained", {"44100-1000", "44100-1500", "44100-100"}, 3);
    chain("chained, one page last", {"44100-1500", "44100-1000"}, 2);
    chain("other rate chained", {"44100-1000", "22050-500", "44100-500"}, 1);

    // A longer file, of several audio pages, with every audio page's granule position moved.
    // Later: the stream starts at that time, and every frame plays. Earlier: the first page
    // promises fewer frames than it decodes, and 1000 are not played (the reference decoder
    // takes them from the end of that page, not its start; the count is what matters here).
    add("4 s", Oggenc(dir, "long", 44100, 2, 4 * 44100));
    const std::string longer = test::ReadFile(dir / "long.ogg");
    const test::DecodedWav whole = cases.back().expected;
    for (int shift : {5000, -1000}) {
        std::vector<std::string> pages = OggPages(longer);
        ASSERT_GE(pages.size(), 5u);
        for (std::string& page : pages)
            if (Granule(page) > 0) SetGranule(page, Granule(page) + shift);
        const std::string name = shift > 0 ? "start offset" : "trimmed start";
        WriteFile(dir / (name + ".ogg"), Joined(pages));
        add(name, dir / (name + ".ogg"));
        EXPECT_EQ(cases.back().expected.frames, whole.frames + std::min(shift, 0));
        if (shift > 0) {
            EXPECT_TRUE(cases.back().expected.samples == whole.samples);
        }
    }
    // The last page 300 frames shorter.
    std::vector<std::string> pages = OggPages(longer);
    SetGranule(pages.back(), Granule(pages.back()) - 300);
    WriteFile(dir / "end.ogg", Joined(pages));
    add("trimmed end", dir / "end.ogg");
    EXPECT_EQ(cases.back().expected.samples,
              std::vector<int16_t>(whole.samples.begin(), whole.samples.end() - 600));

    // Cut inside a page: it ends at the last whole page. A damaged page is skipped.
    WriteFile(dir / "cut.ogg", longer.substr(0, longer.size() * 2 / 3));
    add("cut", dir / "cut.ogg");
    pages = OggPages(longer);
    pages[3][pages[3].size() / 2] ^= 0x55;
    WriteFile(dir / "damaged.ogg", Joined(pages));
    add("damaged", dir / "damaged.ogg", false);
    EXPECT_LT(cases.back().expected.frames, 4 * 44100);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayerDecode d = DecodeThroughLayer(c.path);
        ASSERT_TRUE(d.opened);
        EXPECT_EQ(d.rate, static_cast<DWORD>(c.expected.samplerate));
        EXPECT_EQ(d.channels, static_cast<DWORD>(c.expected.channels));
        EXPECT_EQ(d.samples.size() / d.channels, static_cast<size_t>(c.expected.frames));
        EXPECT_TRUE(d.samples == c.expected.samples) << "samples differ";
        if (c.lengthStated) {
            EXPECT_EQ(d.length, d.samples.size() * 2);
        }
    }

    // Headers cut short: no stream.
    const std::string first = test::ReadFile(dir / "44100-1000.ogg");
    pages = OggPages(first);
    for (const std::string& cut :
         {pages[0], pages[0] + pages[1].substr(0, 30), first.substr(0, 300)}) {
        WriteFile(dir / "headers.ogg", cut);
        EXPECT_EQ(BASS_StreamCreateFile(0, (dir / "headers.ogg").c_str(), 0, 0, BASS_STREAM_DECODE),
                  0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM) << cut.size();
    }
}

TEST(MpegProbe, FrameHeaders) {
    struct Case {
        uint8_t bytes[4];
        bool valid;
        int layer, rate, kbps, frameBytes, mode;
    };
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x44}, true, 3, 44100, 128, 417, 1},  // MPEG-1 layer III
        {{0xFF, 0xFB, 0x92, 0xC4}, true, 3, 44100, 128, 418, 3},  // padded, mono
        {{0xFF, 0xFD, 0xA4, 0x00}, true, 2, 48000, 192, 576, 0},  // MPEG-1 layer II
        {{0xFF, 0xF3, 0x54, 0x80}, true, 3, 24000, 40, 120, 2},   // MPEG-2 layer III
        {{0xFF, 0xFF, 0x50, 0x00}, true, 1, 44100, 160, 172, 0},  // MPEG-1 layer I
        {{0xFF, 0xFB, 0x00, 0x44}, true, 3, 44100, 0, 0, 1},      // free format
        {{0xFF, 0xEB, 0x90, 0x44}, false, 0, 0, 0, 0, 0},         // reserved version
        {{0xFF, 0xF9, 0x90, 0x44}, false, 0, 0, 0, 0, 0},         // reserved layer
        {{0xFF, 0xFB, 0xF0, 0x44}, false, 0, 0, 0, 0, 0},         // bit rate index 15
        {{0xFF, 0xFB, 0x9C, 0x44}, false, 0, 0, 0, 0, 0},         // reserved rate
        {{0xFE, 0xFB, 0x90, 0x44}, false, 0, 0, 0, 0, 0},         // no sync
    };
    for (const Case& c : cases) {
        auto h = bass::detail::ParseMpegHeader(c.bytes);
        ASSERT_EQ(h.has_value(), c.valid) << int(c.bytes[1]) << " " << int(c.bytes[2]);
        if (!c.valid) continue;
        EXPECT_EQ(h->layer, c.layer);
        EXPECT_EQ(h->rate, c.rate);
        EXPECT_EQ(h->bitrateKbps, c.kbps);
        EXPECT_EQ(h->frameBytes, c.frameBytes);
        EXPECT_EQ(h->channelMode, c.mode);
    }
}

TEST(MpegProbe, FramesAreFoundOnlyInAChainThatStartsTheData) {
    // Three 417-byte frames.
    std::vector<uint8_t> frames;
    for (int i = 0; i < 3; ++i) {
        const uint8_t h[] = {0xFF, 0xFB, 0x90, 0x44};
        frames.insert(frames.end(), h, h + 4);
        frames.insert(frames.end(), 413, 0x00);
    }
    auto behind = [&](size_t count, uint8_t fill) {
        std::vector<uint8_t> data(count, fill);
        data.insert(data.end(), frames.begin(), frames.end());
        return data;
    };
    using bass::detail::FindMpegStart;
    EXPECT_EQ(FindMpegStart(frames, frames.size() + 1000, false), 0u);
    // Frames further into other data, however well chained, are not a stream's start...
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0x20}}) {
        const auto inside = behind(100, fill);
        EXPECT_FALSE(FindMpegStart(inside, inside.size() + 1000, false).has_value());
        // ...unless an ID3v2 header starts the file: its padding, or a wrong size, may leave
        // bytes before the first frame.
        EXPECT_EQ(FindMpegStart(inside, inside.size() + 1000, true), 100u);
    }
    // A lone header is not a stream.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(64 * 1024);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    noise[0] = 0xFF;
    noise[1] = 0xFB;
    noise[2] = 0x90;
    noise[3] = 0x44;
    EXPECT_FALSE(FindMpegStart(noise, noise.size(), false).has_value());
    // The chain may end with the file, or with the file's ID3v1 block.
    std::vector<uint8_t> shortFile(frames.begin(), frames.begin() + 2 * 417);
    EXPECT_EQ(FindMpegStart(shortFile, shortFile.size(), false), 0u);
    shortFile.insert(shortFile.end(), {'T', 'A', 'G'});
    shortFile.resize(2 * 417 + 128);
    EXPECT_EQ(FindMpegStart(shortFile, shortFile.size(), false), 0u);
}

TEST(MpegProbe, Id3v2BlockSizes) {
    auto size = [](std::vector<uint8_t> h) { return bass::detail::Id3v2BlockSize(h); };
    EXPECT_EQ(size({'I', 'D', '3', 3, 0, 0, 0, 0, 0x20, 0x00}), 10u + 4096);
    EXPECT_EQ(size({'I', 'D', '3', 4, 0, 0x10, 0, 0, 0x20, 0x00}), 20u + 4096);  // footer
    EXPECT_EQ(size({'I', 'D', '3', 3, 0, 0x10, 0, 0, 0x20, 0x00}), 10u + 4096);
    EXPECT_EQ(size({'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0x00}), 0u);  // not synchsafe
    EXPECT_EQ(size({'I', 'D', '3', 0xFF, 0, 0, 0, 0, 0, 0}), 0u);
    EXPECT_EQ(size({'I', 'D', '3', 3, 0, 0, 0, 0}), 0u);  // cut short
}

using test::SmfFile;

// The file's only track claims 100 bytes more than there are.
std::string LongerThanItIs(std::string smf) {
    smf[14 + 7] = static_cast<char>(smf[14 + 7] + 100);
    return smf;
}

// The header counts one track fewer than the file holds.
std::string OneTrackCounted(std::string smf) {
    smf[11] = 1;
    return smf;
}

TEST(MidiFile, PlayingTimeByTheTempoMap) {
    const std::string eot("\xFF\x2F\x00", 3);
    const std::string tempo120("\xFF\x51\x03\x07\xA1\x20", 6);
    const std::string tempo60("\xFF\x51\x03\x0F\x42\x40", 6);
    struct Case {
        const char* what;
        std::string file;
        double seconds;  // negative: refused
    };
    const Case cases[] = {
        {"no tempo: 120 bpm", SmfFile(96, {std::string("\x81\x40", 2) + eot}), 1.0},
        {"tempo change in another track",
         SmfFile(96, {std::string("\x60", 1) + tempo60 + std::string("\x60", 1) + eot,
                      std::string("\x00\x90\x3C\x40\x81\x40\x3C\x00\x00", 9) + eot}),
         0.5 + 1.0},
        {"the longest track counts",
         SmfFile(96, {std::string("\x00", 1) + eot, std::string("\x83\x00", 2) + eot}), 2.0},
        {"running status and sysex",
         SmfFile(96, {std::string("\x00\x90\x3C\x40\x60\x3C\x00\x00\xF0\x02\x01\xF7\x60\xC0\x05"
                                  "\x00",
                                  16) +
                      eot}),
         1.0},
        {"SMPTE: 25 fps, 40 ticks a frame", SmfFile(0xE728, {std::string("\x87\x68", 2) + eot}),
         1.0},
        {"a track cut in the middle of an event", SmfFile(96, {std::string("\x60\x90\x3C", 3)}),
         0.0},
        {"track length beyond the file",
         LongerThanItIs(SmfFile(96, {std::string(1, '\0') + tempo120 + "\x60\x90\x3C\x40"})), 0.5},
        {"tracks beyond the header's count are not played",
         OneTrackCounted(
             SmfFile(96, {std::string("\x60", 1) + eot, std::string("\x83\x00", 2) + eot})),
         0.5},
        // At 96 ticks a quarter and 120 bpm, 192 ticks make a second.
        {"a silence short of ten minutes is music",
         SmfFile(96, {std::string("\x00\x90\x3C\x40\x87\x82\x40\x80\x3C\x00\x00", 11) + eot}),
         599.0},
        {"a longer one ends the music",
         SmfFile(96, {std::string("\x00\x90\x3C\x40\x60\x80\x3C\x00\x87\x85\x40", 11) + eot}), 0.5},
        {"the silence is timed by the tempo",
         SmfFile(96, {std::string(1, '\0') + tempo60 +
                      std::string("\x00\x90\x3C\x40\x60\x80\x3C\x00\x83\xC2\x60", 11) + eot}),
         1.0},
        {"a damaged delta before the end of the track",
         SmfFile(96, {std::string("\x00\x90\x3C\x40\x60\x80\x3C\x00\xFF\xFF\xFF\x7F", 12) + eot}),
         0.5},
        {"a damaged delta before more notes",
         SmfFile(96, {std::string("\x00\x90\x3C\x40\x60\x80\x3C\x00\xFF\xFF\xFF\x7F\x90\x40"
                                  "\x40\x60\x80\x40\x00\x00",
                                  20) +
                      eot}),
         0.5},
        {"a damaged delta in the tempo track",
         SmfFile(96, {std::string(1, '\0') + tempo120 + std::string("\xFF\xFF\xFF\x7F", 4) + eot,
                      std::string("\x00\x90\x3C\x40\x83\x00\x80\x3C\x00\x00", 10) + eot}),
         2.0},
        {"every event past a damaged delta",
         SmfFile(96, {std::string("\xFF\xFF\xFF\x7F\x90\x3C\x40\x60\x80\x3C\x00\x00", 12) + eot}),
         -1},
        {"division 0", SmfFile(0, {eot}), -1},
        {"no tracks", SmfFile(96, {}), -1},
        {"not MIDI", "RIFF....WAVEfmt ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* p = reinterpret_cast<const uint8_t*>(c.file.data());
        auto seconds = bass::detail::MidiPlayingSeconds({p, c.file.size()});
        if (c.seconds < 0) {
            EXPECT_FALSE(seconds.has_value());
        } else {
            ASSERT_TRUE(seconds.has_value());
            EXPECT_NEAR(*seconds, c.seconds, 1e-9);
        }
    }
}

TEST(MidiFile, RmidUnwrapsToTheStandardFile) {
    const std::string smf = test::TestMidiFile();
    const std::string rmid = test::WrapInRmid(smf);
    const auto* p = reinterpret_cast<const uint8_t*>(rmid.data());
    auto inner = bass::detail::StandardMidiBytes({p, rmid.size()});
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inner->data()), inner->size()), smf);
    EXPECT_NEAR(*bass::detail::MidiPlayingSeconds(*inner), test::kTestMidiSeconds, 1e-9);
    // A data chunk that claims more than is there gives what is there.
    const std::string cut = rmid.substr(0, rmid.size() - 10);
    inner =
        bass::detail::StandardMidiBytes({reinterpret_cast<const uint8_t*>(cut.data()), cut.size()});
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(inner->size(), cut.size() - 20);
    const std::string wave = "RIFF\x10\0\0\0WAVEdata\0\0\0\0";
    EXPECT_FALSE(bass::detail::StandardMidiBytes(
                     {reinterpret_cast<const uint8_t*>(wave.data()), wave.size()})
                     .has_value());
}

}  // namespace
}  // namespace brevimo

namespace brevimo {
namespace {

using namespace brevimo::bass;

// Each decoder of the layer, and each plug-in loaded alone, opens exactly the files of its own
// formats: the built-in stream decoders, the module loader and the MIDI loader, over one file of
// every format the suite makes, the FFmpeg sources' fixtures, and real modules and MIDI files
// from Debian packages. A claim taken by the wrong decoder decodes garbage as if it were sound.
TEST(DecodePlugins, EachClaimsOnlyItsOwnFormats) {
    TempDir dir;
    const std::string tone = dir / "tone.wav";
    test::WriteTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 22050);
    auto make = [&](std::vector<std::string> argv) {
        ASSERT_EQ(test::RunProgram(argv), 0) << argv.back();
    };
    auto ffmpeg = [&](std::vector<std::string> args, const std::string& name) {
        std::vector<std::string> argv = {"ffmpeg", "-v", "quiet", "-y", "-i", tone};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(dir / name);
        make(argv);
    };
    make({"flac", "-s", "-o", dir / "a.flac", tone});
    make({"wavpack", "-q", tone, "-o", dir / "a.wv"});
    make({"lame", "--quiet", tone, dir / "a.mp3"});
    make({"lame", "--quiet", "--add-id3v2", "--tt", "Title", tone, dir / "tagged.mp3"});
    make({"oggenc", "-Q", "-o", dir / "a.ogg", tone});
    ffmpeg({"-c:a", "mp2"}, "a.mp2");
    ffmpeg({"-c:a", "pcm_s16be"}, "a.aiff");
    ffmpeg({"-c:a", "libopus"}, "a.opus");
    ffmpeg({"-c:a", "wmav2"}, "a.wma");
    ffmpeg({"-c:a", "aac"}, "a.m4a");
    ffmpeg({"-c:a", "aac"}, "a.aac");
    ffmpeg({"-c:a", "alac"}, "alac.m4a");
    ffmpeg({"-c:a", "ac3"}, "a.ac3");
    ffmpeg({"-c:a", "eac3"}, "a.eac3");
    ffmpeg({"-c:a", "adpcm_adx"}, "a.adx");
    ffmpeg({"-ar", "16000", "-c:a", "libspeex"}, "a.spx");
    ffmpeg({"-c:a", "tta"}, "a.tta");
    ffmpeg({"-c:a", "flac"}, "a.oga");  // FLAC in Ogg
    make({"mpcenc", "--silent", tone, dir / "a.mpc"});
    make({"jmac", "c2", tone, dir / "a.ape"});
    WriteFile(dir / "a.mod", test::TestModFile("module"));
    WriteFile(dir / "a.xm", test::TestXmFile("xm"));
    WriteFile(dir / "a.mid", test::TestMidiFile());
    WriteFile(dir / "a.rmi", test::WrapInRmid(test::TestMidiFile()));
    test::FFmpegFixtures av;
    ASSERT_TRUE(av.Make(dir.path()));

    // Every file with the decoder that owns it; "" for none of the layer's.
    std::map<std::string, std::string> owner = {
        {tone, "stream"},
        {dir / "a.aiff", "stream"},
        {dir / "a.mp3", "stream"},
        {dir / "tagged.mp3", "stream"},
        {dir / "a.mp2", "stream"},
        {dir / "a.ogg", "stream"},
        {dir / "a.opus", ""},
        {dir / "a.flac", "bassflac.so"},
        {dir / "a.oga", "bassflac.so"},
        {dir / "a.wv", "basswv.so"},
        {dir / "a.wma", "basswma.so"},
        {dir / "a.m4a", "bass_aac.so"},
        {dir / "a.aac", "bass_aac.so"},
        {dir / "alac.m4a", "bass_alac.so"},
        {dir / "a.ac3", "bass_ac3.so"},
        {dir / "a.eac3", "bass_ac3.so"},
        {dir / "a.adx", "bass_adx.so"},
        {dir / "a.spx", "bass_spx.so"},
        {dir / "a.tta", "bass_tta.so"},
        {dir / "a.mpc", "bass_mpc.so"},
        {dir / "a.ape", "bass_ape.so"},
        {dir / "a.mod", "music"},
        {dir / "a.xm", "music"},
        {dir / "a.mid", "midi"},
        {dir / "a.rmi", "midi"},
        {av.video, "bass_aac.so"},
        {av.truncated, "bass_aac.so"},
        {av.videoOnly, ""},
        {av.surround, "bass_ac3.so"},
        {av.noDuration, ""},
        {av.amr, ""},
        {av.awb, ""},
    };
    std::string missing;
    struct Real {
        const char* package;
        const char* kind;
        std::vector<std::string> extensions;
    };
    const Real reals[] = {{"pingus-data", "music", {".it", ".s3m", ".xm", ".mod"}},
                          {"pianobooster", "midi", {".mid"}}};
    for (const Real& r : reals) {
        const test::PackageFiles real = test::DebianPackageFiles(r.package, r.extensions);
        if (real.files.empty()) missing += real.reason + "; ";
        for (const std::string& path : real.files) owner[path] = r.kind;
    }

    // The files each claimer opens.
    std::map<std::string, std::set<std::string>> opened;
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    for (const auto& [path, own] : owner) {
        if (HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE)) {
            opened["stream"].insert(path);
            BASS_StreamFree(h);
        }
        if (HMUSIC h = BASS_MusicLoad(0, path.c_str(), 0, 0, BASS_MUSIC_DECODE, 0)) {
            opened["music"].insert(path);
            BASS_MusicFree(h);
        }
        if (HSTREAM h = BASS_MIDI_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE, 0)) {
            opened["midi"].insert(path);
            BASS_StreamFree(h);
        }
    }
    const char* const plugins[] = {"bassflac.so",  "basswv.so",   "basswma.so",  "bass_aac.so",
                                   "bass_alac.so", "bass_ac3.so", "bass_adx.so", "bass_ape.so",
                                   "bass_mpc.so",  "bass_spx.so", "bass_tta.so"};
    for (const char* plugin : plugins) {
        SCOPED_TRACE(plugin);
        const HPLUGIN loaded =
            BASS_PluginLoad((test::ProgramBinFolder() + "addons/" + plugin).c_str(), 0);
        ASSERT_NE(loaded, 0u);
        for (const auto& [path, own] : owner) {
            const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
            if (!h) continue;
            BASS_CHANNELINFO info{};
            EXPECT_TRUE(BASS_ChannelGetInfo(h, &info));
            if (info.plugin == loaded) {
                opened[plugin].insert(path);
                EXPECT_EQ(info.freq, path == dir / "a.spx"                         ? 16000u
                                     : own == "bass_ac3.so" && path == av.surround ? 48000u
                                                                                   : 44100u)
                    << path;
                char pcm[4096];
                EXPECT_NE(BASS_ChannelGetData(h, pcm, sizeof pcm), ~DWORD{0}) << path;
            }
            BASS_StreamFree(h);
        }
        BASS_PluginFree(0);
    }
    BASS_Free();

    std::map<std::string, std::set<std::string>> expected;
    for (const auto& [path, own] : owner)
        if (!own.empty()) expected[own].insert(path);
    for (const auto& [claimer, files] : opened) EXPECT_EQ(files, expected[claimer]) << claimer;
    for (const auto& [claimer, files] : expected) EXPECT_EQ(opened[claimer], files) << claimer;
    if (!missing.empty()) GTEST_SKIP() << "generated files checked; real ones missing: " << missing;
}

}  // namespace
}  // namespace brevimo
