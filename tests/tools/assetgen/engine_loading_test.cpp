// The assets through the engine's own image loaders, at the sizes the game draws
// them, and the pixel-exact hits the game rules rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/collision.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/image_drawing.h"
#include "engine/graphics/images.h"
#include "platform/os/test_seam.h"
#include "tests/support/engine_fixture.h"
#include "tests/tools/assetgen/pack_fixture.h"

namespace {

using assetgen_test::Entry;

// Opens the engine at 800 by 600 for each test and loads assets from the pack fixture by entry
// name.
class AssetsInEngine : public kxtest::EngineFixture {
protected:
    void SetUp() override { Open({.width = 800, .height = 600}); }
    // Loads a sheet of `frames` frames, each fw by fh, from the entry's bytes, then sets the size
    // it is drawn at and centres its hot spot. It returns 0 and skips both steps when loading
    // fails.
    uint32_t Sheet(const char* name, uint32_t fw, uint32_t fh, uint32_t frames, int drawnW, int drawnH) {
        std::vector<std::uint8_t> bytes = Entry(name);
        uint32_t h = LoadSpriteSheetFromMemory(bytes.data(), uint32_t(bytes.size()), fw, fh, 0, frames);
        if (h) {
            SetImageSize(h, drawnW, drawnH);
            CenterImageHotSpot(h);
        }
        return h;
    }
    // Reads the loaded record straight from the engine's image slots.
    const ImageRecord* Record(uint32_t h) { return gEngine.graphics.images.slots.Find(h); }
};

TEST_F(AssetsInEngine, EverySheetAndPictureLoadsWithTheGamesFrameLayout) {
    struct SheetCase {
        const char* name;
        uint32_t fw, fh, frames;
    };
    const SheetCase sheets[] = {
        {"ZV_KaDeformed.png", 64, 64, 4},  {"ZV_sparo.png", 16, 16, 8},       {"ZV_sprites2.png", 32, 34, 54},
        {"ZV_MotherShip.png", 32, 32, 40}, {"ZV_MotherNoel.png", 32, 32, 40}, {"ZV_explosion2.png", 16, 16, 8},
        {"ZV_MenuItems.png", 256, 32, 5},
    };
    for (const SheetCase& s : sheets) {
        SCOPED_TRACE(s.name);
        // Drawn at its own frame size, so the record's source size reflects the frame layout
        // alone.
        uint32_t h = Sheet(s.name, s.fw, s.fh, s.frames, s.fw, s.fh);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(Record(h)->frameCount, s.frames);
        EXPECT_EQ(Record(h)->sourceWidth, float(s.fw));
        EXPECT_EQ(Record(h)->sourceHeight, float(s.fh));
    }
    struct PictureCase {
        const char* name;
        int w, h;
    };
    const PictureCase pictures[] = {
        {"ZV_intro.jpg", 800, 600},       {"ZV_instructions.jpg", 800, 600}, {"ZV_Credits.png", 800, 600},
        {"ZV_hiscore.jpg", 800, 600},     {"ZV_outro.png", 800, 600},        {"ZV_Background0.jpg", 800, 600},
        {"zv_background1.jpg", 800, 600}, {"zv_background2.jpg", 800, 600},  {"ZV_mainmenu.png", 800, 600},
        {"ZV_Mouse.png", 32, 32},         {"ZV_kasmall.png", 32, 32},        {"ZV_explosion1.dds", 16, 16},
    };
    for (const PictureCase& p : pictures) {
        SCOPED_TRACE(p.name);
        std::vector<std::uint8_t> bytes = Entry(p.name);
        // Whole pictures load as single images, and each reported size must be the picture's size.
        uint32_t h = LoadImageFromMemory(bytes.data(), uint32_t(bytes.size()));
        ASSERT_NE(h, 0u);
        EXPECT_EQ(GetImageWidth(h), p.w);
        EXPECT_EQ(GetImageHeight(h), p.h);
    }
}

// At 800 by 600 the game draws enemies, the cannon and the mothership 50 by 50 and
// shots 20 by 20, all centred on their positions.
TEST_F(AssetsInEngine, ShotsHitWhatTheyVisiblyTouchAndMissTheClearCorners) {
    uint32_t shots = Sheet("ZV_sparo.png", 16, 16, 8, 20, 20);
    uint32_t enemies = Sheet("ZV_sprites2.png", 32, 34, 54, 50, 50);
    uint32_t cannon = Sheet("ZV_KaDeformed.png", 64, 64, 4, 50, 50);
    uint32_t mother = Sheet("ZV_MotherShip.png", 32, 32, 40, 50, 50);
    ASSERT_TRUE(shots && enemies && cannon && mother);
    // With both hot spots centred, two images given the same coordinates share a centre.
    const int cx = 400, cy = 300;
    // Covers enemy frames 0 to 26 of the 54 and shot frames 0 to 2.
    for (int enemyFrame = 0; enemyFrame < 27; ++enemyFrame)
        for (int shotFrame = 0; shotFrame < 3; ++shotFrame) {
            SCOPED_TRACE(::testing::Message() << "enemy frame " << enemyFrame << ", shot frame " << shotFrame);
            // Same centre, so the visible middles overlap. In the corner case below, the 20-pixel
            // shot centred 33 pixels off spans 23 to 43 on each axis and the 50-pixel enemy spans
            // -25 to 25, so the rectangles share only a 2 by 2 pixel corner.
            EXPECT_EQ(CheckImagesCollide(shots, cx, cy, shotFrame, enemies, cx, cy, enemyFrame), 1);
            // Drawn rectangles overlap at the corner, but nothing visible does.
            EXPECT_EQ(CheckImagesCollide(shots, cx + 33, cy + 33, shotFrame, enemies, cx, cy, enemyFrame), 0);
        }
    for (int shotFrame = 4; shotFrame < 7; ++shotFrame) {
        // Shot frames 4 to 6 against the cannon's frame 0. A shot 5 pixels below centre must hit.
        // A shot 33 pixels up and left gives the same 2 by 2 corner overlap as above and must
        // miss.
        EXPECT_EQ(CheckImagesCollide(shots, cx, cy + 5, shotFrame, cannon, cx, cy, 0), 1);
        EXPECT_EQ(CheckImagesCollide(shots, cx - 33, cy - 33, shotFrame, cannon, cx, cy, 0), 0);
    }
    // A sample of mothership frames, each checked against shot frame 0 at the shared centre; the
    // frame number is printed on failure.
    for (int motherFrame : {0, 4, 8, 12, 24, 32})
        EXPECT_EQ(CheckImagesCollide(shots, cx, cy, 0, mother, cx, cy, motherFrame), 1) << motherFrame;
}

}  // namespace
