// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "platform/DecodeFixtures.h"
#include "sources/SourceFactory.h"
#include "support/DebianPackages.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

// A source that logs its name on Open and succeeds only when its name is in `accepts`.
class FakeSource : public CAudioSource {
public:
    // Keeps references to the log and the accepted names, so both must outlive the source; in
    // these tests Fakes owns them.
    FakeSource(std::string name, std::vector<std::string>& log,
               const std::set<std::string>& accepts)
        : m_name(std::move(name)), m_log(log), m_accepts(accepts) {}
    void Close() override {}
    int Open(const std::string&, int renderRate) override {
        // Logs the bare name when renderRate is 0, or for example "bass@22050" for a rate of
        // 22050, so a test sees both the order of tries and the rate passed on.
        m_log.push_back(m_name + (renderRate ? "@" + std::to_string(renderRate) : ""));
        // Opens only when its name was put in accepts beforehand, so an empty set makes every
        // source refuse.
        return m_accepts.count(m_name) ? 1 : 0;
    }
    // Delivers no frames, because these tests only look at which source opened.
    int ReadChunk(PcmBlock&) override { return 0; }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    const std::set<std::string>& m_accepts;
};

// Holds one maker per source slot, each building a FakeSource that logs into this object's log and
// consults its accepts. A test can therefore change accepts after construction and before it opens
// anything.
struct Fakes {
    std::vector<std::string> log;
    std::set<std::string> accepts;
    SourceMakers makers;
    Fakes() {
        // The makers capture this, so they stay tied to the Fakes they were built in; a copied or
        // moved Fakes would leave them pointing at the old object.
        auto maker = [this](const char* name) {
            return [this, name] { return std::make_unique<FakeSource>(name, log, accepts); };
        };
        makers.bass = maker("bass");
        makers.ffmpeg = maker("ffmpeg");
        // The probe maker logs as "probe", the name FallBackOrder expects where forConversion is
        // false.
        makers.ffmpegProbe = maker("probe");
        makers.wav = maker("wav");
        makers.aiff = maker("aiff");
        makers.au = maker("au");
        makers.amr = maker("amr");
    }
};

TEST(SourceFactory, InputTypeCodes) {
    // Only the extension decides here, and its case does not matter (A.MP3, a.MO3). A dot in a
    // folder name, a double extension and a trailing dot all give 9000, the same as an unknown
    // extension.
    const std::pair<const char*, int> cases[] = {
        {"/m/a.mp3", 1000},  {"/m/A.MP3", 1000},       {"/m/a.mp2", 1000}, {"/m/a.wav", 2000},
        {"/m/a.xm", 3000},   {"/m/a.MO3", 3000},       {"/m/a.kar", 3050}, {"/m/a.cda", 3100},
        {"/m/a.flac", 3200}, {"/m/a.wv", 3300},        {"/m/a.ac3", 3400}, {"/m/a.adx", 3500},
        {"/m/a.mac", 3600},  {"/m/a.mp+", 3700},       {"/m/a.spx", 3800}, {"/m/a.tta", 3900},
        {"/m/a.oga", 4000},  {"/m/a.snd", 5000},       {"/m/a.afc", 5100}, {"/m/a.awb", 5500},
        {"/m/a.aac", 6000},  {"/m/a.m4v", 6600},       {"/m/a.asf", 7000}, {"/m/a.mkv", 9000},
        {"/m.x/name", 9000}, {"/m/name.tar.gz", 9000}, {"/m/name.", 9000},
    };
    for (const auto& [path, code] : cases) EXPECT_EQ(GetInputTypeCode(path), code) << path;
}

// The first page of an Ogg stream whose first packet starts with `codec`.
std::string OggStart(const std::string& codec) {
    // Laid out as an Ogg page header: these 6 bytes and 20 zeros fill the first 26 bytes, then one
    // segment of 30 bytes whose packet begins with codec, followed by 40 zeros.
    return std::string("OggS\0\x02", 6) + std::string(20, '\0') + "\x01\x1E" + codec +
           std::string(40, '\0');
}

// `count` MPEG-1 layer III frames of 417 bytes.
std::string MpegFrames(int count) {
    std::string frames;
    // Each frame is the 4-byte header plus 413 zeros, so the next header starts exactly 417 bytes
    // after the previous one.
    for (int i = 0; i < count; ++i)
        frames += std::string("\xFF\xFB\x90\x44", 4) + std::string(413, '\0');
    return frames;
}

// Three AC-3 syncframes of 256 bytes (64 kbit/s at 48 kHz).
std::string Ac3Frames() {
    std::string frames;
    // The sync word 0x0B77 and four more header bytes plus 250 zeros make each frame 256 bytes.
    for (int i = 0; i < 3; ++i)
        frames += std::string("\x0B\x77\0\0\x08\x40", 6) + std::string(250, '\0');
    return frames;
}

// An ID3v2.3 block of 100 bytes of padding.
const std::string kId3 = std::string("ID3\x03\0\0\0\0\0\x64", 10) + std::string(100, '\0');

// Content outranks extension: each case writes its bytes under a misleading name and expects the
// code of what they hold. The exception is content with no signature, where the name decides.
TEST(SourceFactory, WhatAFileHoldsOutranksItsName) {
    test::TempDir dir;
    const std::string flac = std::string("fLaC\x80\0\0\x22", 8) + std::string(34, '\0');
    std::string noise(4096, '\0');
    // i * 7919 % 251 only yields values from 0 to 250, so the noise never holds a 0xFF byte and
    // cannot contain an MPEG frame sync. The cases built on this noise depend on that.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
    const std::string snd =
        std::string(".snd\0\0\0\x18\0\0\0\x10\0\0\0\x03\0\0\x1F\x40\0\0\0\x01", 24);
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        int code;
    };
    // Opus under a foreign name is left to FFmpeg (kInputOther) but stays Ogg when named .ogg,
    // while Speex named .wav gets its own code. A 15-sample module has no signature, so its name
    // decides: a module as .mod, WAV as .wav. An empty file also goes by its name.
    const Case cases[] = {
        {"FLAC", flac, "a.mid", kInputFlac},
        {"FLAC", flac, "a.mod", kInputFlac},
        {"FLAC", flac, "noext", kInputFlac},
        {"Ogg Vorbis", OggStart("\x01vorbis"), "a.mod", kInputOgg},
        {"Ogg Opus: FFmpeg's alone", OggStart("OpusHead"), "a.mid", kInputOther},
        {"Ogg Opus named as Ogg", OggStart("OpusHead"), "a.ogg", kInputOgg},
        {"Ogg Speex named as Ogg", OggStart("Speex   "), "a.ogg", kInputOgg},
        {"Ogg Speex", OggStart("Speex   "), "a.wav", kInputSpeex},
        {"Ogg FLAC", OggStart("\177FLAC"), "a.mid", kInputFlac},
        {"MIDI", test::TestMidiFile(), "a.wav", kInputMidi},
        {"RIFF MIDI", test::WrapInRmid(test::TestMidiFile()), "a.mp3", kInputMidi},
        {"WAV", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "a.mid", kInputWav},
        {"AIFF",
         std::string("FORM\0\0\0\x40"
                     "AIFF",
                     12),
         "a.wav", kInputAiff},
        {"AU", snd, "a.wav", kInputAu},
        {"AMR", "#!AMR\n" + std::string(64, '\x3C'), "a.mod", kInputAmr},
        {"AMR-WB", "#!AMR-WB\n" + std::string(64, '\x04'), "a.mid", kInputAmr},
        {"MP4",
         std::string("\0\0\0\x18"
                     "ftypM4A \0\0\0\0M4A isom",
                     24),
         "a.mp3", kInputMp4},
        {"MPEG frames", MpegFrames(4), "a.wav", kInputMp3},
        {"MPEG frames named .mp2", MpegFrames(4), "a.mp2", kInputMp3},
        {"MPEG frames behind a tag", kId3 + MpegFrames(4), "a.mid", kInputMp3},
        {"FLAC behind a tag", kId3 + flac, "a.mp3", kInputFlac},
        {"AC-3", Ac3Frames(), "a.mod", kInputAc3},
        {"a module with a tag", test::TestModFile("tagged"), "a.mid", kInputModule},
        {"an XM", test::TestXmFile("xm"), "a.wav", kInputModule},
        // Without a signature the name is all there is.
        {"a 15-sample module", test::TestSoundtrackerFile("old"), "a.mod", kInputModule},
        {"a 15-sample module titled like MIDI", test::TestSoundtrackerFile("MThd"), "a.mod",
         kInputModule},
        {"a 15-sample module", test::TestSoundtrackerFile("old"), "a.wav", kInputWav},
        {"one MPEG header is no stream", std::string("\xFF\xFB\x90\x44", 4) + noise, "a.mid",
         kInputMidi},
        {"a tag hiding nothing known", kId3 + noise, "a.mid", kInputMidi},
        {"no signature", noise, "a.mid", kInputMidi},
        {"no signature", noise, "a.xyz", kInputOther},
        {"empty", "", "a.mod", kInputModule},
    };
    // n gives each case its own folder, so cases that share a name do not overwrite each other's
    // file.
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir / (std::to_string(n++) + "/" + c.name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::WriteFile(path, c.bytes);
        EXPECT_EQ(GetInputTypeCode(path), c.code) << c.what << " as " << c.name;
        // The numbered folder must not change a name-only lookup: the full path and the bare name
        // give the same code.
        EXPECT_EQ(GetInputTypeCodeOfName(path), GetInputTypeCodeOfName(c.name));
    }
    // A name that is no file goes by its extension.
    EXPECT_EQ(GetInputTypeCode(dir / "missing.mid"), kInputMidi);
}

// Real tracker modules and MIDI files from Debian packages keep their codes under their own
// names and are known by what they hold under any other.
TEST(SourceFactory, RealModulesAndMidiFilesAreKnownUnderAnyName) {
    test::TempDir dir;
    std::string missing;
    const std::pair<test::PackageFiles, int> reals[] = {
        {test::DebianPackageFiles("pingus-data", {".it", ".s3m", ".xm", ".mod"}), kInputModule},
        {test::DebianPackageFiles("pianobooster", {".mid"}), kInputMidi},
    };
    int n = 0;
    for (const auto& [real, code] : reals) {
        if (real.files.empty()) missing += real.reason + "; ";
        for (const std::string& path : real.files) {
            EXPECT_EQ(GetInputTypeCode(path), code) << path;
            for (const char* name : {"a.wav", "a.mp3", "a.mid", "a.mod"}) {
                // n prefixes each copy, as in "0a.wav" and "1a.mp3", so copy_file never meets an
                // existing target, which it reports as an error.
                const std::string copy = dir / (std::to_string(n++) + name);
                std::filesystem::copy_file(path, copy);
                EXPECT_EQ(GetInputTypeCode(copy), code) << path << " as " << name;
            }
        }
    }
    // The skip comes last, so files from a package that is present are still checked when the
    // other package is missing.
    if (!missing.empty()) GTEST_SKIP() << missing;
}

// Every fake refuses, so each open returns null and the log records the whole fallback chain for
// that extension and mode.
TEST(SourceFactory, FallBackOrder) {
    struct Case {
        const char* path;
        bool forConversion;
        std::vector<std::string> tried;  // when every source refuses
    };
    // forConversion chooses ffmpeg over the probe. .au, .amr and .awb try their own reader first
    // and never bass, and .mkv and names without an extension go to the FFmpeg side alone.
    const Case cases[] = {
        {"a.mp3", true, {"bass", "ffmpeg"}},
        {"a.mp3", false, {"bass", "probe"}},
        {"a.wav", true, {"bass", "ffmpeg", "wav"}},
        {"a.wav", false, {"bass", "probe", "wav"}},
        {"a.aiff", true, {"bass", "ffmpeg", "aiff"}},
        {"a.au", true, {"au", "ffmpeg"}},  // never the decode layer
        {"a.amr", true, {"amr", "ffmpeg"}},
        {"a.awb", false, {"amr", "probe"}},
        {"a.mkv", true, {"ffmpeg"}},
        {"noext", false, {"probe"}},
    };
    for (const Case& c : cases) {
        Fakes f;
        // A render rate of 0 keeps every log entry a bare name.
        EXPECT_EQ(OpenAudioSource(c.path, GetInputTypeCode(c.path), 0, c.forConversion, f.makers),
                  nullptr);
        EXPECT_EQ(f.log, c.tried) << c.path;
    }
}

TEST(SourceFactory, FirstAcceptingSourceWins) {
    Fakes f;
    f.accepts = {"wav", "ffmpeg"};
    // wav also accepts, but ffmpeg comes earlier for a .wav in conversion, so the chain stops
    // there and wav is never tried. The rate 22050 reaches each Open that is tried.
    auto s = OpenAudioSource("x.wav", 2000, 22050, true, f.makers);
    ASSERT_NE(s, nullptr);
    // The cast holds because every maker in Fakes builds a FakeSource.
    EXPECT_EQ(static_cast<FakeSource*>(s.get())->name(), "ffmpeg");
    EXPECT_EQ(f.log, (std::vector<std::string>{"bass@22050", "ffmpeg@22050"}));

    // A class this build lacks is passed over.
    Fakes g;
    // A null maker is skipped without a log entry, so wav becomes the first and only try.
    g.makers.bass = nullptr;
    g.makers.ffmpeg = nullptr;
    g.accepts = {"wav"};
    s = OpenAudioSource("x.wav", 2000, 0, true, g.makers);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g.log, std::vector<std::string>{"wav"});
}

}  // namespace
}  // namespace brevimo
