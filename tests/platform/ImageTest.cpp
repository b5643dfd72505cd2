// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/image/Image.h"
#include "support/ImageFixtures.h"

namespace brevimo::image {
namespace {

using test::MakeJpeg;
using test::MakePng;
using test::ReadJpegInfo;
using test::ReadPngInfo;

// A 4000 by 3000 scan over 1 MiB is shrunk under each case's byte limit and pixel cap. Each result
// must be a JPEG whose decoded size matches the reported width and height and keeps the 4:3 shape
// within 0.02.
TEST(PictureSize, LargePhotoBecomesSmallJpegWithinTheLimit) {
    const std::string scan = MakeJpeg(4000, 3000, true);
    ASSERT_GT(scan.size(), 1024u * 1024);
    struct Case {
        size_t limitKiB;
        int maxPixels;
    };
    for (const Case c : {Case{1024, 1000}, Case{40, 1000}, Case{8, 1000}, Case{200, 300}}) {
        SCOPED_TRACE(testing::Message() << c.limitKiB << " KiB, " << c.maxPixels << " px");
        // The rule is given in bytes, so KiB limits are multiplied by 1024. The 8 KiB case with a
        // 1000 pixel cap must still succeed, so the shrink may go below the cap to meet the byte
        // limit.
        const Shrunk shrunk = ShrinkPicture(scan, {c.limitKiB * 1024, c.maxPixels});
        ASSERT_EQ(shrunk.status, ShrinkStatus::kShrunk) << shrunk.reason;
        EXPECT_EQ(shrunk.mime, "image/jpeg");
        EXPECT_LE(shrunk.data.size(), c.limitKiB * 1024);
        const test::ImageInfo info = ReadJpegInfo(shrunk.data);
        ASSERT_TRUE(info.ok);
        EXPECT_LE(std::max(info.width, info.height), c.maxPixels);
        EXPECT_EQ(info.width, shrunk.width);
        EXPECT_EQ(info.height, shrunk.height);
        // The shape is kept.
        EXPECT_NEAR(double(info.width) / info.height, 4.0 / 3.0, 0.02);
    }
    // A roomy limit keeps the full 1000 pixels.
    const test::ImageInfo full = ReadJpegInfo(ShrinkPicture(scan, {1024 * 1024, 1000}).data);
    // With a 1000 pixel cap, the longer side 4000 scales to 1000, so 3000 scales to 750.
    EXPECT_EQ(full.width, 1000);
    EXPECT_EQ(full.height, 750);
}

// Input already within the byte limit is returned unchanged whatever the pixel cap, so the cap of
// 100 is never applied here.
TEST(PictureSize, WithinTheLimitOrNoLimitIsKeptByteForByte) {
    const std::string png = MakePng(300, 300, false);
    const std::string scan = MakeJpeg(1600, 1200, true);
    const std::pair<const std::string*, size_t> cases[] = {
        {&png, 1024 * 1024}, {&png, png.size()}, {&scan, 0}, {&scan, scan.size()}};
    for (auto [picture, limit] : cases) {
        const Shrunk shrunk = ShrinkPicture(*picture, {limit, 100});
        EXPECT_EQ(shrunk.status, ShrinkStatus::kKept) << limit;
        EXPECT_EQ(shrunk.data, *picture) << limit;
    }
}

// Shrinking a 1200 by 800 PNG to half its bytes and a 400 pixel cap gives 400 by 267, since 800
// times 400 over 1200 is 266.7, rounded up. The PNG with transparency keeps PNG with alpha, and
// the opaque one is re-encoded as JPEG.
TEST(PictureSize, TransparentPngStaysPngAndOpaquePngBecomesJpeg) {
    const std::string clear = MakePng(1200, 800, true, true);
    const Shrunk shrunkClear = ShrinkPicture(clear, {clear.size() / 2, 400});
    ASSERT_EQ(shrunkClear.status, ShrinkStatus::kShrunk) << shrunkClear.reason;
    EXPECT_EQ(shrunkClear.mime, "image/png");
    const test::ImageInfo info = ReadPngInfo(shrunkClear.data);
    EXPECT_TRUE(info.ok && info.alpha);
    EXPECT_EQ(info.width, 400);
    EXPECT_EQ(info.height, 267);

    const std::string opaque = MakePng(1200, 800, false, true);
    const Shrunk shrunkOpaque = ShrinkPicture(opaque, {opaque.size() / 2, 400});
    ASSERT_EQ(shrunkOpaque.status, ShrinkStatus::kShrunk) << shrunkOpaque.reason;
    EXPECT_EQ(shrunkOpaque.mime, "image/jpeg");
    EXPECT_EQ(ReadJpegInfo(shrunkOpaque.data).width, 400);
}

TEST(PictureSize, ExifOrientationIsAppliedToTheRows) {
    // Sensor rows 400 wide, 200 high, "turn 90 degrees clockwise to show": a portrait picture.
    const std::string photo = MakeJpeg(400, 200, false, 95, 6);
    // A limit one byte under the size forces a shrink. After the turn the picture is 200 by 400,
    // so the 100 pixel cap on the longer side gives 50 by 100.
    const Shrunk shrunk = ShrinkPicture(photo, {photo.size() - 1, 100});
    ASSERT_EQ(shrunk.status, ShrinkStatus::kShrunk) << shrunk.reason;
    EXPECT_EQ(shrunk.width, 50);
    EXPECT_EQ(shrunk.height, 100);
}

// Where in a picture its header's size fields are.
size_t JpegSofAt(const std::string& jpeg) {
    // Start-of-frame markers are 0xFFC0 to 0xFFCF except 0xC4 and 0xC8. i + 9 < size ensures the
    // height at +5 and the width at +7 can be read.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF && (uint8_t(jpeg[i + 1]) & 0xF0) == 0xC0 &&
            uint8_t(jpeg[i + 1]) != 0xC4 && uint8_t(jpeg[i + 1]) != 0xC8)
            return i;
    return std::string::npos;
}

TEST(PictureSize, HostilePicturesAreRefusedOverTheLimitAndKeptWithinIt) {
    std::string hugeJpeg = MakeJpeg(64, 64, true);
    const size_t sof = JpegSofAt(hugeJpeg);
    ASSERT_NE(sof, std::string::npos);
    // Height and width in the frame header are overwritten with the big-endian bytes the case list
    // calls 60000.
    for (size_t at : {sof + 5, sof + 7}) hugeJpeg[at] = char(0xEA), hugeJpeg[at + 1] = char(0x60);

    std::string hugePng = MakePng(64, 64, false);
    // The PNG signature is 8 bytes, followed by the IHDR length and type. Width therefore starts
    // at 16 and height at 20.
    for (size_t at : {16u, 20u}) {  // IHDR width and height: 60000
        hugePng[at] = 0, hugePng[at + 1] = 0, hugePng[at + 2] = char(0xEA);
        hugePng[at + 3] = char(0x60);
    }
    // The header CRC is recomputed so that only the claimed size is at fault, not a checksum.
    test::FixPngCrc(hugePng, 8);

    const std::string whole = MakeJpeg(800, 600, true);
    const std::string truncated = whole.substr(0, whole.size() / 2);

    std::string badCrc = MakePng(200, 200, false, true);
    badCrc[badCrc.size() - 40] ^= 0x55;  // inside the picture data; its CRC no longer matches

    const std::string noImage = "This is a text file, not a picture at all.";
    const std::pair<const char*, std::string> cases[] = {
        {"zero bytes", ""},
        {"JPEG claiming 60000 x 60000", hugeJpeg},
        {"PNG claiming 60000 x 60000", hugePng},
        {"truncated JPEG", truncated},
        {"PNG with a bad CRC", badCrc},
        {"JPEG signature alone", "\xFF\xD8\xFF"},
        {"text", noImage},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Over the limit: left out, with a reason.
        const Shrunk over = ShrinkPicture(bytes, {1, 100});
        // Zero bytes already fit a limit of 1, so refusal is only checked for longer input.
        if (bytes.size() > 1) {
            EXPECT_EQ(over.status, ShrinkStatus::kRefused);
            EXPECT_TRUE(over.data.empty());
            EXPECT_FALSE(over.reason.empty());
        }
        // Within it: not looked at, kept as it is.
        const Shrunk within = ShrinkPicture(bytes, {bytes.size() + 1, 100});
        EXPECT_EQ(within.status, ShrinkStatus::kKept);
        EXPECT_EQ(within.data, bytes);
    }
    EXPECT_NE(ShrinkPicture(hugeJpeg, {1, 100}).reason.find("too large"), std::string::npos);
    EXPECT_NE(ShrinkPicture(hugePng, {1, 100}).reason.find("too large"), std::string::npos);
    EXPECT_NE(ShrinkPicture(truncated, {1, 100}).reason.find("truncated"), std::string::npos);
}

// A 2000 by 2000 picture capped at 1000 pixels must fit 100 bytes. When that fails, the result is
// refused with empty data rather than returned over the limit.
TEST(PictureSize, ALimitNoPictureCanMeetLeavesThePictureOut) {
    const Shrunk shrunk = ShrinkPicture(MakeJpeg(2000, 2000, true), {100, 1000});
    EXPECT_EQ(shrunk.status, ShrinkStatus::kRefused);
    EXPECT_TRUE(shrunk.data.empty());
}

// Six threads ask for the same bytes and rule. Counts are compared against a snapshot because the
// cache is shared across tests. Exactly one shrink with five reuses shows that concurrent callers
// wait for the first result instead of each shrinking.
TEST(PictureCache, OnePictureIsMadeSmallerOnceForManyFilesAndThreads) {
    const std::string cover = MakeJpeg(1500, 1500, true, 90);
    const SizeRule rule{64 * 1024, 500};
    const CacheCounts before = PictureCacheCounts();
    std::vector<std::string> results(6);
    std::vector<std::thread> threads;
    for (std::string& result : results)
        threads.emplace_back([&] { result = ShrinkPictureCached(cover, rule).data; });
    for (std::thread& t : threads) t.join();
    const CacheCounts after = PictureCacheCounts();
    EXPECT_EQ(after.shrinks - before.shrinks, 1u);
    EXPECT_EQ(after.reuses - before.reuses, 5u);
    ASSERT_FALSE(results[0].empty());
    for (const std::string& r : results) EXPECT_EQ(r, results[0]);
    // The cached result must equal an uncached shrink, so the shrink is deterministic.
    EXPECT_EQ(ShrinkPicture(cover, rule).data, results[0]);

    // Other bytes or another rule are other work.
    std::string other = cover;
    // Flipping one bit changes the bytes and so the cache key. Together with the changed pixel cap
    // this gives two new shrinks.
    other[other.size() / 2] ^= 1;
    ShrinkPictureCached(other, rule);
    ShrinkPictureCached(cover, {rule.limitBytes, 400});
    EXPECT_EQ(PictureCacheCounts().shrinks - after.shrinks, 2u);
}

}  // namespace
}  // namespace brevimo::image
