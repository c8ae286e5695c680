/*
 * Tests the image registry: how handles are handed out and reused, what failed loads leave behind,
 * how sprite sheets split into frames, and how hot spots, texture extents, copies and reloads
 * behave, ending with the same path on 16-bit textures. Each test gets a fresh engine from
 * EngineTest, 160x120 unless its SetUp asks otherwise. Pictures are PNG files that LoadPicture or
 * WritePng write into the fixture's temporary directory. Because every test starts with no images,
 * the handle numbers the tests expect begin at 1.
 */
#include "tests/engine/graphics/image_test_fixture.h"

#include "engine/graphics/image_drawing.h"
#include "engine/graphics/image_internal.h"
#include "engine/graphics/pixel_access.h"

namespace {

using kxtest::EngineTest;

uint32_t Opaque(uint32_t, uint32_t) { return 0xFFFFFFFFu; }

// Handles count up from 1, and freeing b leaves a gap at 2 that the next load fills before any new
// slot is opened.
TEST_F(EngineTest, FreedSlotsAreReusedLowestFirstAndBadHandlesAreIgnored) {
    uint32_t a = LoadPicture(4, 4, Opaque), b = LoadPicture(4, 4, Opaque), c = LoadPicture(4, 4, Opaque);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(c, 3u);
    FreeImage(b);
    FreeImage(b);  // already free
    // Zero, an unused number and the two screen handles must all be ignored by freeing, drawing
    // and resizing, and GetImageWidth gives 0 for each of them.
    for (uint32_t bad : {0u, 99u, GetBackBufferHandle(), GetFrontBufferHandle()}) {
        FreeImage(bad);
        DrawImage(bad, 0, 0, 0);
        SetImageSize(bad, 5, 5);
        EXPECT_EQ(GetImageWidth(bad), 0);
    }
    EXPECT_EQ(LoadPicture(4, 4, Opaque), 2u);
    // Still three after the bad frees, so none of them removed a slot.
    EXPECT_EQ(gEngine.graphics.images.slots.Count(), 3);
    FreeImage(3);
    // CreateImage takes the lowest free slot just as loading does.
    EXPECT_EQ(CreateImage(8, 8, 1), 3u);
}

// Junk bytes, a missing file and a zero frame width all give handle 0 and take no slot, so the
// first good load still gets handle 1.
TEST_F(EngineTest, UndecodableBytesGiveNoImageAndTakeNoSlot) {
    const char junk[] = "GIF89a this is not something we decode";
    EXPECT_EQ(LoadImageFromMemory(junk, sizeof junk), 0u);
    EXPECT_EQ(LoadSpriteSheetFromMemory(junk, sizeof junk, 4, 4, 0, 2), 0u);
    EXPECT_EQ(LoadImageFile(dir.file("missing.png").c_str()), 0u);
    std::vector<uint8_t> png = kxtest::PngBytes(8, 8, Opaque);
    EXPECT_EQ(LoadSpriteSheetFromMemory(png.data(), uint32_t(png.size()), 0, 4, 0, 2), 0u);  // zero frame width
    EXPECT_EQ(gEngine.graphics.images.slots.Count(), 0);
    EXPECT_EQ(LoadImageFromMemory(png.data(), uint32_t(png.size())), 1u);
}

// Each cell of the sheet is filled with its own index in the blue channel.
struct SheetCase {
    uint32_t sheetW, sheetH, frameW, frameH, frames;
};

class SpriteSheetTest : public EngineTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SpriteSheetTest, FramesTakeCellsRowByRow) {
    const SheetCase c = GetParam();
    const uint32_t columns = c.sheetW / c.frameW;
    // Cell index is row times columns plus column: in the 64x32 sheet with 16x16 frames, pixel
    // (40, 20) is in row 1, column 2, so 1*4+2 = 6.
    auto cell = [&](uint32_t x, uint32_t y) { return 0xFF000000u | ((y / c.frameH) * columns + x / c.frameW); };
    std::string path = WritePng("sheet.png", c.sheetW, c.sheetH, cell);
    // Both loads pass 3 as the first frame, which the record keeps as firstFrame, while
    // SetImageFrame(h, i) still shows cell i.
    uint32_t fromFile = LoadSpriteSheetFile(path.c_str(), c.frameW, c.frameH, 3, c.frames);
    std::vector<uint8_t> bytes = kxtest::PngBytes(c.sheetW, c.sheetH, cell);
    uint32_t fromMemory =
        LoadSpriteSheetFromMemory(bytes.data(), uint32_t(bytes.size()), c.frameW, c.frameH, 3, c.frames);
    for (uint32_t h : {fromFile, fromMemory}) {
        ASSERT_NE(h, 0u);
        ImageRecord* image = FindImage(h);
        EXPECT_EQ(image->frameCount, c.frames);
        EXPECT_EQ(image->firstFrame, 3);
        EXPECT_EQ(GetImageWidth(h), int32_t(c.frameW));
        EXPECT_EQ(GetImageHeight(h), int32_t(c.frameH));
        for (uint32_t i = 0; i < c.frames; ++i) {
            SetImageFrame(h, i);
            // Checking the first and last pixel of each frame catches a cell shifted by a row or a
            // column.
            EXPECT_EQ(ReadPixel(0, 0, h), 0xFF000000u | i) << "frame " << i;
            EXPECT_EQ(ReadPixel(int32_t(c.frameW) - 1, int32_t(c.frameH) - 1, h), 0xFF000000u | i) << "frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, SpriteSheetTest,
                         ::testing::Values(SheetCase{256, 32, 32, 32, 5},    // first five cells of the top row
                                           SheetCase{64, 32, 16, 16, 8},     // four per row, two rows
                                           SheetCase{100, 68, 32, 34, 6}));  // 3 columns: the file width counts

// Auto-centring is applied only when an image is made, so the earlier image keeps a hot spot of 0,
// and the 20x10 blank one is centred at (10, 5).
TEST_F(EngineTest, AutoCentreAppliesToImagesMadeAfterIt) {
    uint32_t before = LoadPicture(64, 64, Opaque);
    SetAutoCenterHotSpot(1);
    EXPECT_EQ(GetImageHotSpotX(before), 0);
    uint32_t loaded = LoadPicture(64, 64, Opaque);
    uint32_t blank = CreateImage(20, 10, 1);
    EXPECT_EQ(GetImageHotSpotX(loaded), 32);
    EXPECT_EQ(GetImageHotSpotY(loaded), 32);
    EXPECT_EQ(GetImageHotSpotX(blank), 10);
    EXPECT_EQ(GetImageHotSpotY(blank), 5);
    SetAutoCenterHotSpot(0);
    EXPECT_EQ(GetImageHotSpotX(LoadPicture(64, 64, Opaque)), 0);
}

TEST_F(EngineTest, ExtentsAreThePictureShareOfItsTexture) {
    uint32_t loaded = LoadPicture(100, 60, Opaque);
    ImageRecord* image = FindImage(loaded);
    // A 100x60 picture sits in a 128x64 texture, giving 0.78125 across and 0.9375 down.
    EXPECT_FLOAT_EQ(image->uExtent, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(image->vExtent, 60.0f / 64.0f);
    EXPECT_FLOAT_EQ(image->sourceWidth, 100.0f);
    EXPECT_EQ(GetImageWidth(loaded), 100);
    // A blank image's source size is its texture's size.
    ImageRecord* blank = FindImage(CreateImage(100, 60, 2));
    gfx::SurfaceDesc desc{};
    blank->textures[0]->GetLevelDesc(0, &desc);
    EXPECT_FLOAT_EQ(blank->sourceWidth, float(desc.width));
    EXPECT_FLOAT_EQ(blank->uExtent, 100.0f / float(desc.width));
    EXPECT_EQ(blank->frameCount, 2u);
    ImageRecord* target = FindImage(CreateRenderTargetImage(100, 60));
    // A render target uses its whole texture, so its extent is 1.
    EXPECT_FLOAT_EQ(target->uExtent, 1.0f);
    EXPECT_NE(target->renderTarget, nullptr);
}

TEST_F(EngineTest, CopyImageKeepsSettingsAndPictures) {
    uint32_t original = LoadPicture(8, 4, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 8 | y; });
    SetImageHotSpot(original, 3, 1);
    SetImageColor(original, 10, 20, 30);
    ScaleImage(original, 2.0f, 1.0f);
    uint32_t copy = CopyImage(original);
    // The copy gets the next free handle, its width 16 is the 8 wide original scaled by 2, and the
    // expected pixel is x << 8 | y, e.g. (5, 3) gives 0x0503.
    ASSERT_EQ(copy, 2u);
    EXPECT_EQ(GetImageWidth(copy), 16);
    EXPECT_EQ(GetImageHotSpotX(copy), 3);
    EXPECT_EQ(FindImage(copy)->color, FindImage(original)->color);
    EXPECT_EQ(FindImage(copy)->xScale, 2.0f);
    EXPECT_EQ(ReadPixel(5, 3, copy), 0xFF000503u);
    FreeImage(original);
    // Still readable after the original is freed, so the copy holds its own pictures.
    EXPECT_EQ(ReadPixel(7, 2, copy), 0xFF000702u);
}

TEST_F(EngineTest, ReloadImageReplacesTheCurrentFrame) {
    uint32_t h = CreateImage(8, 8, 2);
    std::string red = WritePng("red.png", 8, 8, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
    // Frame 1 is made current first, so the reload replaces frame 1, which ReadPixel then reads.
    SetImageFrame(h, 1);
    ReloadImage(h, red.c_str());
    EXPECT_EQ(ReadPixel(4, 4, h), 0xFFFF0000u);
    EXPECT_EQ(GetImageWidth(h), 8);
    // The back buffer: the picture stretched over the screen.
    ClearBlack();
    ReloadImage(GetBackBufferHandle(), red.c_str());
    EXPECT_EQ(Screen(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Screen(159, 119), 0xFFFF0000u);
}

// The whole image path with 16-bit textures, as on a device without A8R8G8B8 textures.
class SixteenBitImages : public EngineTest {
protected:
    // The third argument refuses A8R8G8B8 textures, so images fall back to A4R4G4B4.
    void SetUp() override { StartEngine(160, 120, true); }
};

TEST_F(SixteenBitImages, LoadDrawAndReadBack) {
    ASSERT_EQ(gEngine.graphics.textureFormat, gfx::kFormatA4R4G4B4);
    uint32_t h = LoadPicture(4, 4, [](uint32_t x, uint32_t) { return x < 2 ? 0xFFFF0000u : 0x00000000u; });
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ReadPixel(0, 0, h), 0xF0F00000u);  // 4-bit channels widened by a shift
    EXPECT_EQ(ReadPixel(3, 0, h), 0x00000000u);
    ClearBlack();
    DrawImage(h, 10, 10, 0);
    EXPECT_EQ(Screen(10, 10), 0xFFFF0000u);
    EXPECT_EQ(Screen(13, 10), 0xFF000000u);  // transparent texel leaves the black
}

}  // namespace
