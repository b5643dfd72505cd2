// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A folder's cover travels into FLAC and MP3 outputs through the real brevimo-cli, as its `-s`
// picture settings say; the output's picture is read back by FFmpeg's demuxer.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <filesystem>

#include "support/CliRunner.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::TempDir;

// The bytes of the file's first attached picture, as FFmpeg reads them; empty when none.
std::string AttachedPicture(const std::string& path) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return {};
    std::string picture;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            picture.assign(reinterpret_cast<const char*>(stream->attached_pic.data),
                           size_t(stream->attached_pic.size));
            break;
        }
    }
    avformat_close_input(&context);
    return picture;
}

TEST(PictureCli, FolderCoverArrivesInFlacAndMp3) {
    TempDir dir;
    const std::string song = dir / "song.wav";
    ASSERT_TRUE(test::WriteWav(song, 44100, 2, std::vector<int16_t>(44100, 1000)));
    const std::string cover = test::MakeJpeg(300, 300, false);
    test::WriteFile(dir / "Cover.jpg", cover);
    const test::CliRunner runner(dir / "work");
    struct Case {
        const char* format;
        const char* extension;
        const char* tagSetting;
    };
    for (const Case c :
         {Case{"flac", "flac", "FLACID3TagType=1"}, Case{"mp3", "mp3", "MP3ID3TagType=1"}}) {
        SCOPED_TRACE(c.format);
        const std::string out = dir / (std::string("out-") + c.format);
        test::CliResult r = runner.Run({"-q", "-f", c.format, "-o", out, "-s", c.tagSetting, song});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string picture = AttachedPicture(out + "/song." + c.extension);
        EXPECT_TRUE(picture == cover)
            << "picture of " << picture.size() << " bytes, cover " << cover.size();

        // Switched off: no picture.
        const std::string off = out + "-off";
        r = runner.Run({"-q", "-f", c.format, "-o", off, "-s", c.tagSetting, "-s",
                        "FolderCoverPicture=0", song});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(AttachedPicture(off + "/song." + c.extension).size(), 0u);
    }

    // A scan over the limit is made smaller by the limit and side given with -s.
    test::WriteFile(dir / "Cover.jpg", test::MakeJpeg(4000, 3000, true));
    const std::string out = dir / "out-scan";
    const test::CliResult r =
        runner.Run({"-q", "-f", "flac", "-o", out, "-s", "FLACID3TagType=1", "-s",
                    "PictureSizeLimit=200", "-s", "PictureMaxPixels=500", song});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string picture = AttachedPicture(out + "/song.flac");
    EXPECT_LE(picture.size(), 200u * 1024);
    const test::ImageInfo info = test::ReadJpegInfo(picture);
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(std::max(info.width, info.height), 500);
}

TEST(PictureCli, AChosenPictureFileThatIsGoneIsSaidAndTheFileConverts) {
    TempDir dir;
    const std::string song = dir / "song.wav";
    ASSERT_TRUE(test::WriteWav(song, 44100, 1, std::vector<int16_t>(4410, 500)));
    const std::string chosen = dir / "gone.jpg";
    test::WriteFile(dir / "cover.jpg", test::MakeJpeg(50, 50, false));
    const test::CliRunner runner(dir / "work");
    const std::string out = dir / "out";
    const test::CliResult r =
        runner.Run({"-q", "-f", "flac", "-o", out, "-s", "FLACID3TagType=0", "-s",
                    "FLACTag/PictureSource=1", "-s", "FLACTag/PictureFile=" + chosen, song});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("picture file not found: " + chosen), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(out + "/song.flac"));
    // The folder's cover does not stand in for the chosen picture.
    EXPECT_EQ(AttachedPicture(out + "/song.flac").size(), 0u);
}

}  // namespace
}  // namespace brevimo
