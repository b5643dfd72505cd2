// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures and the album-level fields through the real brevimo-cli, source format x output
// format: sources encoded by FFmpeg (and the Java Monkey's Audio encoder) and tagged by
// mutagen, outputs read back by mutagen (tests/data/tags/tagfiles.py) and by TagLib, through
// --list's picture column. Hostile pictures: a block claiming 4 GiB, a cut JPEG, empty files.
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/DecodeFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::TempDir;

const std::string kTagFiles = std::string(BREVIMO_SOURCE_DIR) + "/tests/data/tags/tagfiles.py";
// Debian's own interpreter, where python3-mutagen is installed.
constexpr const char* kPython = "/usr/bin/python3";

bool HaveMutagen() {
    return std::system((std::string(kPython) + " -c 'import mutagen' 2>/dev/null").c_str()) == 0;
}

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
        ::pclose(p);
    }
    return text;
}

// What tagfiles.py dump prints of a file.
Json Dump(const std::string& path) {
    return Json::parse(Output(std::string(kPython) + " '" + kTagFiles + "' dump '" + path + "'"),
                       nullptr, false);
}

bool Ffmpeg(const std::string& in, const std::vector<std::string>& options,
            const std::string& out) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(out);
    return test::RunProgram(argv) == 0;
}

bool Tag(const std::string& path, const std::string& picture, const std::string& mime, int type) {
    return test::RunProgram(
               {kPython, kTagFiles, "tag", path, picture, mime, std::to_string(type)}) == 0;
}

struct Source {
    const char* ext;
    std::vector<std::string> encode;  // FFmpeg's options; empty: the Monkey's Audio encoder
    bool typed;       // the format keeps the picture's type and description (MP4, APE: not)
    bool trackTotal;  // the tagged file states a track total (WMA's fixture: not)
};

const Source kSources[] = {
    {"flac", {"-c:a", "flac"}, true, true},
    {"mp3", {"-c:a", "libmp3lame"}, true, true},
    {"m4a", {"-c:a", "aac"}, false, true},
    {"ogg", {"-c:a", "libvorbis"}, true, true},
    {"opus", {"-c:a", "libopus"}, true, true},
    {"wma", {"-c:a", "wmav2"}, true, false},
    {"ape", {}, false, true},
};

const char* const kOutputs[] = {"mp3", "ogg", "opus", "flac", "m4a", "wma"};

class PictureTagsCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!HaveMutagen()) return;
        dir = new TempDir;
        fs::create_directories(*dir / "in");
        const std::string wav = *dir / "tone.wav";
        test::WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100);
        ASSERT_EQ(test::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                    "color=c=red:s=32x24", "-frames:v", "1", *dir / "cover.png"}),
                  0);
        for (const Source& s : kSources) {
            const std::string path = *dir / ("in/" + std::string(s.ext) + "-in." + s.ext);
            const bool made = s.encode.empty() ? test::RunProgram({"jmac", "c2", wav, path}) == 0
                                               : Ffmpeg(wav, s.encode, path);
            ASSERT_TRUE(made) << s.ext;
            ASSERT_TRUE(Tag(path, *dir / "cover.png", "image/png", 4)) << s.ext;
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        if (!dir) GTEST_SKIP() << "python3-mutagen is not installed";
    }

    static test::CliResult Convert(const std::string& format, const std::string& outDir,
                                   std::vector<std::string> extra = {}) {
        const test::CliRunner cli(dir->path());
        std::vector<std::string> args = {"-q",
                                         "-f",
                                         format,
                                         "-o",
                                         outDir,
                                         "-s",
                                         "MP3ID3TagType=1",
                                         "-s",
                                         "OGGID3TagType=1",
                                         "-s",
                                         "OpusID3TagType=1",
                                         "-s",
                                         "FLACID3TagType=1",
                                         "-s",
                                         "M4AID3TagType=1",
                                         "-s",
                                         "WMAID3TagType=1",
                                         "-s",
                                         "MP3WriteID3Version=2"};
        args.insert(args.end(), extra.begin(), extra.end());
        for (const Source& s : kSources)
            args.push_back(*dir / ("in/" + std::string(s.ext) + "-in." + s.ext));
        return cli.Run(args);
    }

    static inline TempDir* dir = nullptr;
};

TEST_F(PictureTagsCli, PictureAndAlbumFieldsArriveInEveryOutput) {
    const std::string cover = test::ReadFile(*dir / "cover.png");
    const std::string coverMd5 = Output("md5sum '" + (*dir / "cover.png") + "'").substr(0, 32);
    for (const char* output : kOutputs) {
        const std::string outDir = *dir / ("out-" + std::string(output));
        const test::CliResult r = Convert(output, outDir);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        std::vector<std::string> outs;
        for (const Source& s : kSources) {
            SCOPED_TRACE(std::string(s.ext) + " -> " + output);
            const std::string out = outDir + "/" + s.ext + "-in." + output;
            outs.push_back(out);
            const Json d = Dump(out);
            ASSERT_TRUE(d.is_object()) << out;
            ASSERT_EQ(d["pictures"].size(), 1u) << d.dump();
            const Json& p = d["pictures"][0];
            EXPECT_EQ(p["size"], cover.size());
            EXPECT_EQ(p["mime"], "image/png");
            // MP4 keeps neither a picture's type nor its description, as source or as output.
            const bool typed = s.typed && std::string(output) != "m4a";
            EXPECT_EQ(p["type"], typed ? 4 : 3);
            EXPECT_EQ(p["description"], typed ? "Cover" : "");
            EXPECT_EQ(p["md5"], coverMd5);

            const Json& f = d["fields"];
            EXPECT_EQ(f["albumartist"], "Various Artists");
            EXPECT_EQ(f["disc"], "1");
            EXPECT_EQ(f["disctotal"], "2");
            EXPECT_EQ(f["isrc"], "USRC17607839");
            EXPECT_EQ(f["artistsort"], "Artist, Some");
            EXPECT_EQ(f["lyrics"], "la la la");
            EXPECT_EQ(f["mb_albumid"], "9e873859-8aa4-4790-b985-5a953e8ef628");
            if (s.trackTotal) {
                EXPECT_EQ(f["tracktotal"], "12");
            }
            // MP4's year field is the whole date, and the nine's rules hand it to TYER as it is;
            // the rest get the full date.
            if (!(std::string(s.ext) == "m4a" && std::string(output) == "mp3")) {
                EXPECT_EQ(f["date"], "2004-05-06");
            }
            if (std::string(output) == "opus") {
                // -6.5 dB towards -18 LUFS is -11.5 dB towards -23 LUFS, in 1/256 dB.
                EXPECT_EQ(f["r128_track_gain"], "-2944");
                for (const std::string name : f["names"])
                    EXPECT_FALSE(name.starts_with("REPLAYGAIN_")) << name;
            } else {
                EXPECT_EQ(f["rg_track_gain"], "-6.50 dB");
            }
        }
        // TagLib, through --list: each output holds a picture.
        std::vector<std::string> args = {"-l"};
        args.insert(args.end(), outs.begin(), outs.end());
        const test::CliResult list = test::CliRunner(dir->path()).Run(args);
        ASSERT_EQ(list.code, 0) << list.err;
        for (const std::string& out : outs) EXPECT_NE(list.out.find(out + "\t"), std::string::npos);
        size_t lines = 0, pictures = 0;
        for (size_t at = 0; (at = list.out.find('\n', at)) != std::string::npos; ++at, ++lines)
            if (list.out.rfind("\tPicture", at) != std::string::npos &&
                list.out.rfind("\tPicture", at) + 8 == at)
                ++pictures;
        EXPECT_EQ(pictures, outs.size()) << list.out;
        TagLib::FileRef ref(outs.front().c_str());
        ASSERT_FALSE(ref.isNull());
        EXPECT_EQ(ref.file()->properties()["ALBUMARTIST"].toString(), "Various Artists");
    }
}

TEST_F(PictureTagsCli, AmplifiedOutputDropsReplayGain) {
    const std::string outDir = *dir / "amplified";
    const test::CliResult r =
        Convert("ogg", outDir, {"-s", "AmplifyOGG=1", "-s", "AmplifyOGGCoeff=50"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const Json f = Dump(outDir + "/flac-in.ogg")["fields"];
    EXPECT_EQ(f["rg_track_gain"], nullptr);
    EXPECT_EQ(f["albumartist"], "Various Artists");
    // At 100 % the amplification does nothing and the gain is right.
    const test::CliResult same =
        Convert("ogg", outDir + "100", {"-s", "AmplifyOGG=1", "-s", "AmplifyOGGCoeff=100"});
    ASSERT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(Dump(outDir + "100/flac-in.ogg")["fields"]["rg_track_gain"], "-6.50 dB");
}

// A FLAC file with a PICTURE block whose data length claims 4 GiB, bytes inserted after the
// stream info block.
std::string WithHugePicture(const std::string& flac) {
    std::string body;
    const auto put32 = [&](uint32_t v) {
        for (int shift : {24, 16, 8, 0}) body.push_back(char((v >> shift) & 0xFF));
    };
    put32(3);
    put32(9);
    body += "image/png";
    put32(0);
    for (int i = 0; i < 4; ++i) put32(0);
    put32(0xFFFFFFFFu);
    body += "only a few bytes";
    std::string block;
    block.push_back(char(6));  // PICTURE, not the last block
    for (int shift : {16, 8, 0}) block.push_back(char((body.size() >> shift) & 0xFF));
    block += body;
    const size_t afterStreamInfo = 4 + 4 + 34;
    std::string out = flac;
    if (out.size() > afterStreamInfo && (out[4] & 0x80)) out[4] = char(out[4] & 0x7F);
    out.insert(afterStreamInfo, block);
    return out;
}

TEST_F(PictureTagsCli, HostilePicturesLeaveTheSoundConverting) {
    const std::string in = *dir / "hostile";
    fs::create_directories(in);
    // A cut JPEG goes over as the bytes it is: the converter does not judge an image.
    ASSERT_TRUE(Ffmpeg(*dir / "tone.wav", {"-c:a", "libmp3lame"}, in + "/cut.mp3"));
    ASSERT_EQ(test::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                "color=c=blue:s=64x48", "-frames:v", "1", in + "/whole.jpg"}),
              0);
    const std::string jpeg = test::ReadFile(in + "/whole.jpg");
    test::WriteFile(in + "/cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    ASSERT_TRUE(Tag(in + "/cut.mp3", in + "/cut.jpg", "image/jpeg", 3));
    // A block claiming 4 GiB: TagLib refuses the block, the sound is still there.
    ASSERT_TRUE(Ffmpeg(*dir / "tone.wav", {"-c:a", "flac"}, in + "/plain.flac"));
    test::WriteFile(in + "/huge.flac", WithHugePicture(test::ReadFile(in + "/plain.flac")));
    // Empty files with a tagged file's name.
    test::WriteFile(in + "/empty.flac", "");
    test::WriteFile(in + "/empty.mp3", "");

    const test::CliRunner cli(dir->path());
    const test::CliResult list =
        cli.Run({"-l", in + "/cut.mp3", in + "/huge.flac", in + "/empty.flac"});
    EXPECT_LT(list.code, 128) << list.err;
    EXPECT_NE(list.out.find(in + "/cut.mp3\t00:01"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(in + "/huge.flac\t00:01"), std::string::npos) << list.out;

    const test::CliResult r =
        cli.Run({"-q", "-f", "ogg", "-o", in + "/out", "-s", "OGGID3TagType=1", in + "/cut.mp3",
                 in + "/huge.flac", in + "/empty.flac", in + "/empty.mp3"});
    EXPECT_LT(r.code, 128) << r.err;
    EXPECT_NE(r.out.find(in + "/cut.mp3\tcut.ogg"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(in + "/huge.flac\thuge.ogg"), std::string::npos) << r.out;
    const Json cut = Dump(in + "/out/cut.ogg");
    ASSERT_EQ(cut["pictures"].size(), 1u) << cut.dump();
    EXPECT_EQ(cut["pictures"][0]["size"], jpeg.size() / 2);
    EXPECT_EQ(Dump(in + "/out/huge.ogg")["pictures"].size(), 0u);
    // The empty files convert to nothing and are left as they were.
    EXPECT_FALSE(fs::exists(in + "/out/empty.ogg"));
    EXPECT_EQ(fs::file_size(in + "/empty.flac"), 0u);
}

}  // namespace
}  // namespace brevimo
