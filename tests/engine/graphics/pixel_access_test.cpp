#include "tests/engine/graphics/image_test_fixture.h"

#include <cstring>

#include "engine/graphics/image_drawing.h"
#include "engine/graphics/image_internal.h"
#include "engine/graphics/pixel_access.h"
#include "engine/graphics/primitives.h"

namespace {

using kxtest::EngineTest;

uint16_t StoredWord(uint32_t handle, int x, int y) {
    ImageRecord* image = FindImage(handle);
    uint16_t v;
    std::memcpy(&v, static_cast<uint8_t*>(image->lockBits) + y * image->lockPitch + x * 2, 2);
    return v;
}

class SixteenBitPixels : public EngineTest, public ::testing::WithParamInterface<gfx::Format> {
protected:
    void SetUp() override {
        StartEngine(160, 120, true);
        gEngine.graphics.textureFormat = GetParam();  // as if the device had offered only this one
    }
};

TEST_P(SixteenBitPixels, WriteReadAndWriteAgainKeepsTheTexel) {
    struct Case {
        uint32_t write;
        uint16_t stored;
        uint32_t read;
    };
    const Case a1r5g5b5[] = {
        {0xFFFF0000u, 0xFC00, 0x01F80000u}, {0x01F80000u, 0xFC00, 0x01F80000u}, {0x00FFFFFFu, 0x7FFF, 0x00F8F8F8u}};
    const Case a4r4g4b4[] = {{0x80FF8040u, 0x8F84, 0x80F08040u}, {0x80F08040u, 0x8F84, 0x80F08040u}};
    const bool isA1 = GetParam() == gfx::kFormatA1R5G5B5;
    const Case* cases = isA1 ? a1r5g5b5 : a4r4g4b4;
    const size_t n = isA1 ? std::size(a1r5g5b5) : std::size(a4r4g4b4);
    uint32_t h = CreateImage(8, 8, 1);
    LockImage(h);
    ASSERT_NE(FindImage(h)->lockBits, nullptr);
    for (size_t i = 0; i < n; ++i) {
        WriteLockedPixel(3, 5, cases[i].write, h);
        EXPECT_EQ(StoredWord(h, 3, 5), cases[i].stored) << std::hex << cases[i].write;
        EXPECT_EQ(ReadLockedPixel(3, 5, h), cases[i].read) << std::hex << cases[i].write;
    }
    CopyLockedPixel(3, 5, h, 0, 0, h);
    EXPECT_EQ(StoredWord(h, 0, 0), cases[n - 1].stored);
    // Outside the locked picture: nothing written, nothing read.
    WriteLockedPixel(8, 0, 0xFFFFFFFFu, h);
    WriteLockedPixel(-1, 0, 0xFFFFFFFFu, h);
    EXPECT_EQ(ReadLockedPixel(0, 8, h), 0u);
    UnlockImage(h);
    EXPECT_EQ(FindImage(h)->lockBits, nullptr);
    EXPECT_EQ(ReadPixel(3, 5, h), cases[n - 1].read);
}

TEST_P(SixteenBitPixels, CopyPixelsToImageConvertsArgbRows) {
    uint32_t h = CreateImage(4, 2, 1);
    const uint32_t data[8] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00000000u,
                              0xFFFFFFFFu, 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u};
    CopyPixelsToImage(h, data, 0);
    // Opaque red, green and blue as each format widens them back.
    const bool isA1 = GetParam() == gfx::kFormatA1R5G5B5;
    const uint32_t red = isA1 ? 0x01F80000u : 0xF0F00000u, green = isA1 ? 0x0100F800u : 0xF000F000u;
    EXPECT_EQ(ReadPixel(0, 0, h), red);
    EXPECT_EQ(ReadPixel(1, 0, h), green);
    EXPECT_EQ(ReadPixel(3, 0, h), 0u);
    EXPECT_EQ(ReadPixel(2, 1, h), red);  // the second row starts at data[4], whatever the pitch
    EXPECT_EQ(ReadPixel(3, 1, h), green);
}

INSTANTIATE_TEST_SUITE_P(Formats, SixteenBitPixels, ::testing::Values(gfx::kFormatA1R5G5B5, gfx::kFormatA4R4G4B4),
                         [](const auto& info) { return info.param == gfx::kFormatA1R5G5B5 ? "A1R5G5B5" : "A4R4G4B4"; });

// The lock copy is redrawn texel for texel; with power-of-two sides every texel
// coordinate of the redraw is exact.
class ScreenPixels : public EngineTest {
protected:
    void SetUp() override { StartEngine(128, 64); }
};

TEST_F(ScreenPixels, ScreenReadsAreOpaqueAndLockCopiesDrawBack) {
    SetClearColorValue(0x00123456u);  // alpha 0 in the clear colour
    ClearScreen();
    EXPECT_EQ(ReadPixel(10, 10, GetBackBufferHandle()), 0xFF123456u);
    PickDrawColor(10, 10);
    EXPECT_EQ(gEngine.graphics.drawColor, 0xFF123456u);
    // Pixels written into the lock copy reach the screen when it is unlocked.
    LockImage(GetBackBufferHandle());
    ASSERT_NE(gEngine.graphics.images.lockCopy, nullptr);
    EXPECT_EQ(ReadLockedPixel(3, 3, GetBackBufferHandle()), 0xFF123456u);
    WriteLockedPixel(3, 3, 0xFFFF0000u, GetBackBufferHandle());
    UnlockImage(GetBackBufferHandle());
    EXPECT_EQ(gEngine.graphics.images.lockCopy, nullptr);
    EXPECT_EQ(Screen(3, 3), 0xFFFF0000u);
    EXPECT_EQ(Screen(4, 3), 0xFF123456u);
    // Plotting leaves the draw colour set.
    PlotPixel(20, 21, 0xFF00FF00u, GetBackBufferHandle());
    EXPECT_EQ(Screen(20, 21), 0xFF00FF00u);
    CopyPixel(20, 21, GetBackBufferHandle(), 30, 31, GetBackBufferHandle());
    EXPECT_EQ(Screen(30, 31), 0xFF00FF00u);
}

TEST_F(EngineTest, GrabAndCopyRectBetweenScreenAndImages) {
    ClearBlack();
    SetDrawColorValue(0xFFFF0000u);
    DrawRectangle(10, 10, 4, 4, 1);
    uint32_t h = CreateImage(4, 4, 3);
    GrabImage(h, 10, 10, 2);
    EXPECT_EQ(FindImage(h)->currentFrame, 2u);
    EXPECT_EQ(ReadPixel(0, 0, h), 0xFFFF0000u);
    EXPECT_EQ(ReadPixel(2, 2, h), 0xFFFF0000u);  // the filled rectangle covers 10..12
    EXPECT_EQ(ReadPixel(3, 3, h), 0xFF000000u);
    // Image to image (width limited by the smaller one), then image to screen.
    uint32_t wide = CreateImage(8, 4, 1);
    CopyImageRect(0, 0, 100, 100, 2, 0, h, wide);
    EXPECT_EQ(ReadPixel(2, 0, wide), 0xFFFF0000u);
    EXPECT_EQ(ReadPixel(4, 2, wide), 0xFFFF0000u);
    ClearBlack();
    CopyImageRect(1, 1, 2, 2, 50, 50, h, GetBackBufferHandle());
    EXPECT_EQ(Screen(50, 50), 0xFFFF0000u);
    EXPECT_EQ(Screen(51, 51), 0xFFFF0000u);
    EXPECT_EQ(Screen(52, 50), 0xFF000000u);
}

TEST_F(EngineTest, SaveFormatComesFromTheName) {
    // Grey steps: JPEG keeps them within a few levels (no colour to subsample).
    uint32_t h = LoadPicture(4, 4, [](uint32_t x, uint32_t) { return 0xFF000000u | x * 60 * 0x010101u; });
    struct Case {
        const char* name;
        gfxutil::ImageFileFormat format;
    };
    const Case cases[] = {
        {"a.bmp", gfxutil::ImageFileFormat::Bmp},      {"shot.bmp.png", gfxutil::ImageFileFormat::Bmp},
        {"b.PNG", gfxutil::ImageFileFormat::Png},      {"c.jpg", gfxutil::ImageFileFormat::Jpeg},
        {"d.dds", gfxutil::ImageFileFormat::Dds},      {"e.gif", gfxutil::ImageFileFormat::Unknown},
        {"f.jpeg", gfxutil::ImageFileFormat::Unknown},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        SaveImageToFile(h, path.c_str());
        std::vector<uint8_t> bytes;
        bool written = os::ReadWholeFile(path, bytes);
        if (c.format == gfxutil::ImageFileFormat::Unknown) {
            EXPECT_FALSE(written) << c.name;
            continue;
        }
        ASSERT_TRUE(written) << c.name;
        EXPECT_EQ(gfxutil::DetectImageFormat(bytes.data(), bytes.size()), c.format) << c.name;
        gfxutil::Picture pic;
        ASSERT_TRUE(gfxutil::DecodeImage(bytes.data(), bytes.size(), pic)) << c.name;
        EXPECT_EQ(pic.width, 4u);  // level 0 of a power-of-two texture
        EXPECT_NEAR(int(pic.Row(1)[2] & 0xFF), 120, 10) << c.name;
    }
    // The back buffer saves at its own size.
    SaveImageToFile(GetBackBufferHandle(), dir.file("screen.png").c_str());
    std::vector<uint8_t> bytes;
    gfxutil::Picture pic;
    ASSERT_TRUE(os::ReadWholeFile(dir.file("screen.png"), bytes));
    ASSERT_TRUE(gfxutil::DecodeImage(bytes.data(), bytes.size(), pic));
    EXPECT_EQ(pic.width, 160u);
    EXPECT_EQ(pic.height, 120u);
}

// Widths whose rows the device pads to a longer pitch, and 256, whose rows it does not.
constexpr uint32_t kPictureWidths[] = {3, 6, 13, 31, 255, 256};
constexpr uint32_t kPictureHeight = 5;

// Every pixel different, opaque, so a row read at the wrong pitch shows.
uint32_t Pattern(uint32_t x, uint32_t y) { return 0xFF000000u | y << 16 | (x & 0xFF) << 8 | ((x * 7 + y * 29) & 0xFF); }

// How many pixels of the image's texture differ from the pattern, and where the first one is.
std::string PatternMismatches(uint32_t image, uint32_t w, uint32_t h) {
    LockImage(image);
    int wrong = 0;
    std::string first;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (ReadLockedPixel(int32_t(x), int32_t(y), image) != Pattern(x, y) && wrong++ == 0)
                first = " first at " + std::to_string(x) + "," + std::to_string(y);
    UnlockImage(image);
    return std::to_string(wrong) + first;
}

std::string FileMismatches(const std::string& path, uint32_t w, uint32_t h) {
    std::vector<uint8_t> bytes;
    gfxutil::Picture pic;
    if (!os::ReadWholeFile(path, bytes) || !gfxutil::DecodeImage(bytes.data(), bytes.size(), pic))
        return "no picture in " + path;
    if (pic.width != w || pic.height != h)
        return "size " + std::to_string(pic.width) + "x" + std::to_string(pic.height);
    int wrong = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) wrong += (pic.Row(y)[x] | 0xFF000000u) != Pattern(x, y);
    return std::to_string(wrong);
}

TEST_F(EngineTest, PicturesOfAnyWidthKeepTheirRowsThroughEveryCopy) {
    const uint32_t h = kPictureHeight;
    for (uint32_t w : kPictureWidths) {
        SCOPED_TRACE("width " + std::to_string(w));
        std::vector<uint32_t> rows(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) rows[size_t(y) * w + x] = Pattern(x, y);

        uint32_t copied = CreateImage(w, h, 1);  // rows back to back, as a video frame comes
        CopyPixelsToImage(copied, rows.data(), 0);
        EXPECT_EQ(PatternMismatches(copied, w, h), "0") << "copied";

        uint32_t loaded = LoadPicture(w, h, Pattern);
        EXPECT_EQ(PatternMismatches(loaded, w, h), "0") << "loaded";

        uint32_t written = CreateImage(w, h, 1);
        LockImage(written);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) WriteLockedPixel(int32_t(x), int32_t(y), Pattern(x, y), written);
        UnlockImage(written);
        EXPECT_EQ(PatternMismatches(written, w, h), "0") << "written through a lock";
        EXPECT_EQ(ReadPixel(int32_t(w - 1), int32_t(h - 1), written), Pattern(w - 1, h - 1));
        for (const char* name : {"saved.bmp", "saved.png"}) {
            SaveImage(written, dir.file(name).c_str(), 0);
            EXPECT_EQ(FileMismatches(dir.file(name), w, h), "0") << name;
        }
        FreeImage(copied);
        FreeImage(loaded);
        FreeImage(written);
    }
}

// A screen whose rows the device pads: drawing onto it, reading it back, grabbing it into an
// image and saving it as a screenshot keep every row in place.
class OddWidthScreen : public EngineTest {
protected:
    static constexpr uint32_t w = 157, h = 43;
    void SetUp() override { StartEngine(int32_t(w), int32_t(h)); }
};

TEST_F(OddWidthScreen, IsReadGrabbedAndSavedRowByRow) {
    uint32_t picture = LoadPicture(w, h, Pattern);
    ClearBlack();
    DrawImage(picture, 0, 0, 0);
    EXPECT_EQ(ReadPixel(int32_t(w - 1), int32_t(h - 1), GetBackBufferHandle()), Pattern(w - 1, h - 1));
    EXPECT_EQ(ReadPixel(5, 17, GetBackBufferHandle()), Pattern(5, 17));
    uint32_t grabbed = CreateImage(w, h, 1);
    GrabImage(grabbed, 0, 0, 0);
    EXPECT_EQ(PatternMismatches(grabbed, w, h), "0");
    SaveImageToFile(GetBackBufferHandle(), dir.file("screen.bmp").c_str());
    EXPECT_EQ(FileMismatches(dir.file("screen.bmp"), w, h), "0");
    // The screen's lock copy holds the screen row for row.
    LockImage(GetBackBufferHandle());
    int wrong = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            wrong += ReadLockedPixel(int32_t(x), int32_t(y), GetBackBufferHandle()) != Pattern(x, y);
    UnlockImage(GetBackBufferHandle());
    EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

TEST_F(ScreenPixels, FrontBufferIsTheLastPresentedPicture) {
    SetClearColorValue(0xFF00FF00u);
    ClearScreen();
    BeginScene();
    EndFrame();
    SetClearColorValue(0xFF0000FFu);
    ClearScreen();  // the back buffer moves on; the front keeps what was shown
    EXPECT_EQ(ReadPixel(5, 5, GetFrontBufferHandle()), 0xFF00FF00u);
    EXPECT_EQ(ReadPixel(5, 5, GetBackBufferHandle()), 0xFF0000FFu);
    uint32_t h = CreateImage(4, 4, 1);
    CopyImageRect(0, 0, 4, 4, 0, 0, GetFrontBufferHandle(), h);
    EXPECT_EQ(ReadPixel(3, 3, h), 0xFF00FF00u);
}

}  // namespace
