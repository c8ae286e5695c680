#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/video/gif_animation.h"
#include "tests/engine/video/video_files.h"
#include "tests/support/temp_dir.h"

namespace {

using videotest::Bytes;
using videotest::GifWriter;

// Frame n's pixel at (x, y) counted from the top, as 0xAARRGGBB.
uint32_t Pixel(const GifAnimation& gif, int n, int x, int y) {
    return gif.GetFramePixels(n)[size_t(gif.Height() - 1 - y) * size_t(gif.Width()) + size_t(x)];
}

// Where frame n differs from ImageMagick's picture of it (alpha only where either is
// opaque): "" when it does not.
std::string Difference(const GifAnimation& gif, int n, const std::vector<uint32_t>& expected) {
    if (expected.size() != size_t(gif.Width()) * size_t(gif.Height())) return "ImageMagick gave no frame";
    for (int y = 0; y < gif.Height(); ++y)
        for (int x = 0; x < gif.Width(); ++x) {
            uint32_t ours = Pixel(gif, n, x, y), theirs = expected[size_t(y) * size_t(gif.Width()) + size_t(x)];
            if (ours != theirs)
                return "frame " + std::to_string(n) + " at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(ours) + " vs " + std::to_string(theirs);
        }
    return "";
}

class GifImageMagickTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!videotest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    }
    // Makes the GIF with convert's arguments, decodes it, and compares every frame with
    // what ImageMagick shows; returns the file's layout for the case's own checks.
    videotest::GifLayout CheckAgainstImageMagick(const std::string& name, const std::string& args, int frames,
                                                 const std::string& format = "") {
        std::string path = dir.file(name);
        EXPECT_TRUE(videotest::Run("convert " + args + " '" + format + path + "'")) << args;
        videotest::GifLayout layout = videotest::ReadGifLayout(videotest::ReadAll(path));
        EXPECT_TRUE(layout.ok) << name;
        GifAnimation gif;
        EXPECT_TRUE(gif.Open(path)) << name;
        EXPECT_EQ(gif.FrameCount(), frames) << name;
        auto expected = videotest::ImageMagickFrames(path, dir.path().string(), gif.FrameCount());
        for (int n = 0; n < gif.FrameCount(); ++n) EXPECT_EQ(Difference(gif, n, expected[size_t(n)]), "") << name;
        return layout;
    }
    kxtest::TempDir dir;
};

// Full-screen frames, disposal 1, later frames partly transparent so the earlier ones show
// through; delays 10 and 50.
TEST_F(GifImageMagickTest, FullFramesWithTransparencyShowThePreviousFrame) {
    auto layout =
        CheckAgainstImageMagick("full.gif",
                                "-dispose None -size 48x32 -delay 10 gradient:red-blue "
                                "-delay 50 \\( -size 48x32 xc:none -fill lime -draw 'circle 24,16 24,4' \\) "
                                "-delay 10 \\( -size 48x32 xc:none -fill yellow -draw 'rectangle 0,0 20,10' \\)",
                                3);
    EXPECT_EQ(layout.version, "89a");
    EXPECT_EQ(layout.delays, (std::vector<int>{10, 50, 10}));
    EXPECT_EQ(layout.disposals, (std::vector<int>{1, 1, 1}));
}

// Frames smaller than the screen at offsets land there over the previous canvas.
TEST_F(GifImageMagickTest, SmallFramesAtOffsetsLieOnThePreviousCanvas) {
    auto layout = CheckAgainstImageMagick(
        "offsets.gif",
        "-dispose None -size 40x30 xc:navy -page +5+3 -size 10x8 xc:orange -page +27+22 -size 12x6 xc:white "
        "-page +0+0 -size 8x8 xc:green",
        4);
    ASSERT_EQ(layout.images, 4);
    EXPECT_EQ(layout.lefts[1], 5);
    EXPECT_EQ(layout.tops[2], 22);
    EXPECT_EQ(layout.widths[1], 10);
}

// Interlaced images with many colours, a local table per frame, and disposal 3.
TEST_F(GifImageMagickTest, InterlacedLocalTablesAndDisposalPrevious) {
    auto layout = CheckAgainstImageMagick("interlaced.gif",
                                          "-interlace GIF -size 37x29 gradient:yellow-purple -dispose Previous "
                                          "\\( -seed 3 -size 37x29 plasma:fractal -colors 60 \\) -dispose None "
                                          "\\( -size 37x29 xc:none -fill red -draw 'rectangle 3,3 12,25' \\)",
                                          3);
    EXPECT_EQ(layout.interlaced, 3);
    EXPECT_GE(layout.localTables, 2);
    ASSERT_EQ(layout.disposals.size(), 3u);
    EXPECT_EQ(layout.disposals[1], 3);
}

// ImageMagick writes GIF87a with one image only.
TEST_F(GifImageMagickTest, Gif87aWithoutControlExtensions) {
    auto layout = CheckAgainstImageMagick("old.gif", "-size 30x20 gradient:green-white", 1, "GIF87:");
    EXPECT_EQ(layout.version, "87a");
    EXPECT_EQ(layout.controls, 0);
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(dir.file("old.gif")));
    EXPECT_EQ(gif.GetFrameDelay(0), 0);
}

// Disposal 2 restores the whole canvas to the opaque background colour, so the next
// frame's transparent pixels show that colour; its other pixels are as ImageMagick
// decodes them.
TEST_F(GifImageMagickTest, DisposalBackgroundMakesTheNextTransparentPixelsOpaqueBackground) {
    std::string path = dir.file("dispose2.gif");
    ASSERT_TRUE(
        videotest::Run("convert -background teal -size 24x16 -dispose Background xc:teal -fill red -draw "
                       "'rectangle 2,2 20,12' -dispose None \\( -size 24x16 xc:none -fill blue -draw "
                       "'rectangle 0,0 5,5' \\) '" +
                       path + "'"));
    Bytes bytes = videotest::ReadAll(path);
    videotest::GifLayout layout = videotest::ReadGifLayout(bytes);
    ASSERT_TRUE(layout.globalTable);
    ASSERT_EQ(layout.disposals[0], 2);
    uint8_t background = bytes[11];
    const uint8_t* entry = &bytes[13 + 3 * background];
    uint32_t expectedBackground = 0xFF000000u | uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | entry[2];
    ASSERT_TRUE(videotest::Run("convert '" + path + "[1]' +repage -depth 8 'rgba:" + dir.file("f1.rgba") + "'"));
    std::vector<uint32_t> frame1 = videotest::RawToArgb(videotest::ReadAll(dir.file("f1.rgba")), true);
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(path));
    ASSERT_EQ(frame1.size(), 24u * 16u);
    int transparent = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            uint32_t im = frame1[size_t(y) * 24 + size_t(x)];
            bool see = (im >> 24) == 0;
            transparent += see;
            ASSERT_EQ(Pixel(gif, 1, x, y), see ? expectedBackground : im) << x << "," << y;
        }
    EXPECT_GT(transparent, 100);
}

// Indices chosen per pixel: (x + 3y) mod n.
std::vector<int> Pattern(int w, int h, int n) {
    std::vector<int> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v.push_back((x + 3 * y) % n);
    return v;
}

uint32_t Opaque(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

TEST(GifDecodeTest, WithoutAnyColourTableTheDefaultPaletteColoursIndexModulo16) {
    Bytes file = GifWriter("87a", 20, 2).Screen(false, 4, 0).Image(0, 0, 20, 2, Pattern(20, 2, 32), 5).Finish();
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(file.data(), file.size()));
    const uint32_t palette[16] = {
        Opaque(0, 0, 0),       Opaque(128, 0, 0),   Opaque(0, 128, 0),   Opaque(128, 128, 0),
        Opaque(0, 0, 128),     Opaque(128, 0, 128), Opaque(0, 128, 128), Opaque(192, 192, 192),
        Opaque(128, 128, 128), Opaque(255, 0, 0),   Opaque(0, 255, 0),   Opaque(255, 255, 0),
        Opaque(0, 0, 255),     Opaque(255, 0, 255), Opaque(0, 255, 255), Opaque(255, 255, 255)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(Pixel(gif, 0, x, y), palette[(x + 3 * y) % 32 % 16]) << x << "," << y;
}

TEST(GifDecodeTest, IndicesPastTheTableTakeEntryZeroAndTransparencyFollowsTheControl) {
    // A two-entry global table, but 3-bit data with indices up to 7; index 1 transparent
    // in the second frame.
    Bytes table = {10, 20, 30, 200, 100, 50};
    Bytes file = GifWriter("89a", 8, 1)
                     .Screen(true, 0, 0, table)
                     .Image(0, 0, 8, 1, {0, 1, 2, 3, 4, 5, 6, 7}, 3)
                     .Control(1, 0, 1)
                     .Image(0, 0, 8, 1, {1, 1, 0, 1, 7, 1, 1, 1}, 3)
                     .Finish();
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(file.data(), file.size()));
    ASSERT_EQ(gif.FrameCount(), 2);
    EXPECT_EQ(Pixel(gif, 0, 0, 0), Opaque(10, 20, 30));
    EXPECT_EQ(Pixel(gif, 0, 1, 0), Opaque(200, 100, 50));
    for (int x = 2; x < 8; ++x) EXPECT_EQ(Pixel(gif, 0, x, 0), Opaque(10, 20, 30)) << x;
    // Transparent pixels take the previous frame's colour there.
    EXPECT_EQ(Pixel(gif, 1, 0, 0), Opaque(10, 20, 30));
    EXPECT_EQ(Pixel(gif, 1, 1, 0), Opaque(200, 100, 50));
    EXPECT_EQ(Pixel(gif, 1, 2, 0), Opaque(10, 20, 30));
    EXPECT_EQ(Pixel(gif, 1, 3, 0), Opaque(10, 20, 30));
}

TEST(GifDecodeTest, InterlacedRowsComeOutInNaturalOrder) {
    // Row r holds index r; stored in interlaced order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9 for 10
    // rows.
    const int order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    std::vector<int> stored;
    for (int r : order)
        for (int x = 0; x < 3; ++x) stored.push_back(r);
    Bytes file = GifWriter("89a", 3, 10).Screen(false, 0, 0).Image(0, 0, 3, 10, stored, 4, true).Finish();
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(file.data(), file.size()));
    const uint32_t colours[10] = {
        Opaque(0, 0, 0),     Opaque(128, 0, 0),   Opaque(0, 128, 0),     Opaque(128, 128, 0),   Opaque(0, 0, 128),
        Opaque(128, 0, 128), Opaque(0, 128, 128), Opaque(192, 192, 192), Opaque(128, 128, 128), Opaque(255, 0, 0)};
    for (int y = 0; y < 10; ++y) EXPECT_EQ(Pixel(gif, 0, 1, y), colours[y]) << y;
}

TEST(GifDecodeTest, BackgroundIsTransparentOnlyWhenTheFirstTransparentIndexIsTheBackground) {
    Bytes table = {1, 2, 3, 40, 50, 60, 70, 80, 90, 0, 0, 0};
    for (int transparent : {2, 1}) {
        // A 1x1 frame at (1, 0) on a 3x1 screen: the rest shows the background.
        Bytes file = GifWriter("89a", 3, 1)
                         .Screen(true, 1, 2, table)
                         .Control(1, 0, transparent)
                         .Image(1, 0, 1, 1, {0}, 2)
                         .Finish();
        GifAnimation gif;
        ASSERT_TRUE(gif.Open(file.data(), file.size()));
        uint32_t alpha = transparent == 2 ? 0u : 255u;
        EXPECT_EQ(Pixel(gif, 0, 0, 0), alpha << 24 | 70u << 16 | 80u << 8 | 90u) << transparent;
        EXPECT_EQ(Pixel(gif, 0, 1, 0), Opaque(1, 2, 3));
    }
}

TEST(GifDecodeTest, DisposalTwoFillsTheWholeCanvasAndDisposalThreeKeepsIt) {
    Bytes table = {9, 9, 9, 200, 0, 0, 0, 200, 0, 0, 0, 0};
    Bytes file = GifWriter("89a", 4, 1)
                     .Screen(true, 1, 0, table)
                     .Control(3, 5)
                     .Image(0, 0, 4, 1, {1, 1, 1, 1}, 2)  // not kept: disposal 3
                     .Control(2, 5, 3)
                     .Image(0, 0, 4, 1, {2, 2, 3, 3}, 2)  // shown over the background, then disposed
                     .Control(1, 5, 3)
                     .Image(2, 0, 2, 1, {3, 1}, 2)
                     .Finish();
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(file.data(), file.size()));
    ASSERT_EQ(gif.FrameCount(), 3);
    EXPECT_EQ(Pixel(gif, 0, 0, 0), Opaque(200, 0, 0));
    // Frame 1's transparent pixels show the canvas from before frame 0.
    EXPECT_EQ(Pixel(gif, 1, 0, 0), Opaque(0, 200, 0));
    EXPECT_EQ(Pixel(gif, 1, 3, 0), Opaque(9, 9, 9));
    // After disposal 2: background everywhere frame 2 does not paint, where disposal 1
    // would have kept frame 1's green.
    EXPECT_EQ(Pixel(gif, 2, 0, 0), Opaque(9, 9, 9));
    EXPECT_EQ(Pixel(gif, 2, 2, 0), Opaque(9, 9, 9));
    EXPECT_EQ(Pixel(gif, 2, 3, 0), Opaque(200, 0, 0));
    EXPECT_EQ(gif.GetFrameDelay(2), 5);
    EXPECT_EQ(gif.GetFrameDelay(3), 0);
    EXPECT_EQ(gif.GetFramePixels(3), nullptr);
}

TEST(GifDecodeTest, ZeroSizeSubBlockEndsTheImageAndTheNextFrameStillReads) {
    Bytes table = {0, 0, 0, 255, 255, 255};
    Bytes file = GifWriter("89a", 4, 2)
                     .Screen(true, 0, 0, table)
                     .Comment("made by hand")
                     .Image(0, 0, 4, 2, {1, 1, 1, 1, 1, 1}, 2, false, {}, 0, false)  // no end code, 6 of 8
                     .Image(0, 0, 4, 2, {0, 0, 0, 0, 0, 0, 0, 1}, 2)
                     .Finish();
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(file.data(), file.size()));
    ASSERT_EQ(gif.FrameCount(), 2);
    EXPECT_EQ(Pixel(gif, 0, 1, 1), Opaque(255, 255, 255));  // the partly filled line is kept
    EXPECT_EQ(Pixel(gif, 0, 3, 1), Opaque(0, 0, 0));        // the background shows past it
    EXPECT_EQ(Pixel(gif, 1, 3, 1), Opaque(255, 255, 255));
}

TEST(GifDecodeTest, FramesPastTheScreenAreCutOff) {
    Bytes file = GifWriter("89a", 4, 3)
                     .Screen(false, 0, 0)
                     .Image(2, 1, 5, 4, std::vector<int>(20, 9), 4)
                     .Image(60000, 60000, 2, 2, {1, 1, 1, 1}, 2)
                     .Finish();
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(file.data(), file.size()));
    ASSERT_EQ(gif.FrameCount(), 2);
    EXPECT_EQ(Pixel(gif, 0, 1, 1), Opaque(0, 0, 0));
    EXPECT_EQ(Pixel(gif, 0, 2, 1), Opaque(255, 0, 0));
    EXPECT_EQ(Pixel(gif, 0, 3, 2), Opaque(255, 0, 0));
    EXPECT_EQ(Pixel(gif, 1, 3, 2), Opaque(255, 0, 0));
}

TEST(GifDecodeTest, ABadMinimumCodeSizeEndsReadingButKeepsTheFramesBefore) {
    GifWriter writer("89a", 2, 1);
    writer.Screen(false, 0, 0).Image(0, 0, 2, 1, {3, 3}, 2);
    Bytes good = writer.Finish();
    Bytes bad = good;
    bad.pop_back();
    Bytes tail = GifWriter("89a", 2, 1).Screen(false, 0, 0).Image(0, 0, 2, 1, {1, 1}, 2).Finish();
    tail.erase(tail.begin(), tail.begin() + 13);
    tail[10] = 10;  // the minimum code size byte
    bad.insert(bad.end(), tail.begin(), tail.end());
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(bad.data(), bad.size()));
    EXPECT_EQ(gif.FrameCount(), 1);
    EXPECT_EQ(Pixel(gif, 0, 0, 0), Opaque(128, 128, 0));
    // The same as the only image: nothing to show.
    Bytes only = GifWriter("89a", 2, 1).Screen(false, 0, 0).Raw(tail).Finish();
    EXPECT_FALSE(gif.Open(only.data(), only.size()));
}

TEST(GifDecodeTest, RefusedFiles) {
    Bytes image = GifWriter("89a", 2, 2).Screen(false, 0, 0).Image(0, 0, 2, 2, {1, 2, 3, 4}, 2).Finish();
    Bytes badVersion = image;
    badVersion[4] = '8';  // "88a"
    Bytes notGif = image;
    notGif[0] = 'J';
    Bytes noImage = GifWriter("89a", 2, 2).Screen(false, 0, 0).Comment("nothing").Finish();
    GifAnimation gif;
    EXPECT_TRUE(gif.Open(image.data(), image.size()));
    for (const Bytes& b : {badVersion, notGif, noImage, Bytes{'G', 'I', 'F'}}) {
        EXPECT_FALSE(gif.Open(b.data(), b.size()));
        EXPECT_EQ(gif.FrameCount(), 0);
        EXPECT_EQ(gif.GetFramePixels(0), nullptr);
    }
    EXPECT_FALSE(gif.Open("/nonexistent/file.gif"));
}

TEST(GifDecodeTest, TruncatedDataKeepsTheRowsDecodedAndOversizedScreensAreRefused) {
    // Three sub-blocks of data, cut in the third: the rows from the first two stay, the
    // rest shows the opaque black of a file without a global table.
    Bytes whole =
        GifWriter("89a", 40, 40).Screen(false, 0, 0).Image(0, 0, 40, 40, std::vector<int>(1600, 12), 4).Finish();
    Bytes cut(whole.begin(), whole.begin() + 13 + 10 + 1 + 2 * 256 + 50);
    GifAnimation gif;
    ASSERT_TRUE(gif.Open(cut.data(), cut.size()));
    EXPECT_EQ(Pixel(gif, 0, 0, 0), Opaque(0, 0, 255));
    EXPECT_EQ(Pixel(gif, 0, 39, 10), Opaque(0, 0, 255));
    EXPECT_EQ(Pixel(gif, 0, 39, 39), Opaque(0, 0, 0));
    // A screen whose frames would not fit the memory limit gives no frame.
    Bytes huge = GifWriter("89a", 60000, 60000).Screen(false, 0, 0).Image(0, 0, 1, 1, {1}, 2).Finish();
    EXPECT_FALSE(gif.Open(huge.data(), huge.size()));
}

}  // namespace
