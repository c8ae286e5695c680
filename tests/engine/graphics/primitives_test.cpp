#include <climits>
#include <cstdint>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/scene.h"
#include "platform/gfx/device.h"
#include "platform/os/test_seam.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/golden.h"

namespace {

using Pixel = std::pair<int, int>;

class PrimitivesTest : public kxtest::EngineFixture {
protected:
    void Open(int width, int height) {
        EngineFixture::Open({.width = width, .height = height});
        if (HasFatalFailure()) return;
        width_ = width;
        height_ = height;
        SetClearColorValue(0xFF000000u);
        ClearScreen();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        SetDrawColorValue(0xFFFFFFFFu);
        SetClearColorValue(0xFF000000u);
    }

    kxtest::Picture Screen() const { return kxtest::BackBufferPicture(0, 0, width_, height_); }

    // The lit pixels of a picture inside a box, as (x, y) relative to its corner.
    static std::set<Pixel> Lit(const kxtest::Picture& p, int x0, int y0, int w, int h) {
        std::set<Pixel> lit;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                if (p.at(x, y) & 0x00FFFFFFu) lit.insert({x - x0, y - y0});
            }
        }
        return lit;
    }

    int width_ = 0, height_ = 0;
};

TEST_F(PrimitivesTest, Rectangles) {
    Open(64, 32);
    SetDrawColorValue(0xFF00FF00u);
    DrawRectangle(10, 10, 1, 1, 0);  // degenerate outline: one pixel
    SetDrawColorValue(0xFFFFFFFFu);
    DrawRectangle(20, 4, 16, 12, 0);
    SetDrawColorValue(0xFFFF0000u);
    DrawRectangle(40, 4, 16, 12, 1);
    kxtest::Picture p = Screen();
    EXPECT_TRUE(kxtest::MatchesGolden(p, "graphics/primitives/rectangles.png"));

    EXPECT_EQ(Lit(p, 8, 8, 5, 5), (std::set<Pixel>{{2, 2}}));
    EXPECT_EQ(p.at(10, 10) & 0xFFFFFF, 0x00FF00u);
    // Outline: the corners (x, y) and (x + w - 1, y + h - 1) are both drawn.
    for (Pixel corner : {Pixel{20, 4}, Pixel{35, 4}, Pixel{35, 15}, Pixel{20, 15}}) {
        EXPECT_EQ(p.at(corner.first, corner.second) & 0xFFFFFF, 0xFFFFFFu) << corner.first << "," << corner.second;
    }
    EXPECT_EQ(p.at(36, 4) & 0xFFFFFF, 0u);
    EXPECT_EQ(p.at(28, 10) & 0xFFFFFF, 0u);  // inside stays empty
    // Filled: the two triangles through the same corners stop one short right and below.
    EXPECT_EQ(p.at(40, 4) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(p.at(54, 14) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(p.at(55, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(p.at(45, 15) & 0xFFFFFF, 0u);
}

TEST_F(PrimitivesTest, EllipseBranches) {
    Open(112, 48);
    // Half-transparent colours, so a pixel plotted twice shows brighter than its neighbours.
    SetDrawColorValue(0x80FFFFFFu);
    DrawEllipse(2, 2, 40, 18, 0);   // outline, wider than tall
    DrawEllipse(48, 2, 18, 44, 0);  // outline, taller than wide
    SetDrawColorValue(0x80FFC000u);
    DrawEllipse(2, 26, 40, 18, 1);  // filled, wider than tall
    DrawEllipse(72, 2, 18, 44, 1);  // filled, taller than wide
    SetDrawColorValue(0x8000C0FFu);
    DrawEllipse(96, 2, 4, 4, 0);  // small circle, checked by hand below
    DrawEllipse(96, 10, 4, 4, 1);
    DrawEllipse(104, 2, 1, 1, 0);  // sizes below 2 still get a radius of 1
    DrawEllipse(96, 30, 9, 3, 1);
    kxtest::Picture p = Screen();
    EXPECT_TRUE(kxtest::MatchesGolden(p, "graphics/primitives/ellipses.png"));

    // Outline 4x4 at (96, 2): centre (98, 4), radius 2 walked to the ring without corners.
    EXPECT_EQ(Lit(p, 96, 2, 5, 5),
              (std::set<Pixel>{
                  {2, 4}, {2, 0}, {4, 2}, {0, 2}, {3, 4}, {1, 4}, {3, 0}, {1, 0}, {4, 3}, {0, 3}, {4, 1}, {0, 1}}));
    // Filled 4x4 at (96, 10): rows 1 to 3 spanning five pixels, single pixels at the poles.
    EXPECT_EQ(Lit(p, 96, 10, 5, 5), (std::set<Pixel>{{2, 0},
                                                     {0, 1},
                                                     {1, 1},
                                                     {2, 1},
                                                     {3, 1},
                                                     {4, 1},
                                                     {0, 2},
                                                     {1, 2},
                                                     {2, 2},
                                                     {3, 2},
                                                     {4, 2},
                                                     {0, 3},
                                                     {1, 3},
                                                     {2, 3},
                                                     {3, 3},
                                                     {4, 3},
                                                     {2, 4}}));
    // The 1x1 outline: centre (104, 2) with both radii forced to 1.
    EXPECT_EQ(Lit(p, 103, 1, 3, 3), (std::set<Pixel>{{1, 0}, {0, 1}, {2, 1}, {1, 2}}));
    // Every pixel of the small ones is drawn exactly once: one blend of half 0x00C0FF on black.
    for (Pixel px : Lit(p, 96, 2, 5, 5)) EXPECT_EQ(p.at(96 + px.first, 2 + px.second) & 0xFFFFFF, 0x006080u);
    for (Pixel px : Lit(p, 96, 10, 5, 5)) EXPECT_EQ(p.at(96 + px.first, 10 + px.second) & 0xFFFFFF, 0x006080u);
}

TEST_F(PrimitivesTest, BlendedOverClearColour) {
    Open(48, 40);
    SetClearColor(0, 0, 200);
    ClearScreen();
    SetDrawColor(255, 0, 0, 128);
    DrawRectangle(4, 4, 20, 20, 1);
    SetDrawColor(0, 255, 0, 128);
    DrawRectangle(14, 14, 20, 20, 1);
    SetDrawColor(255, 255, 255, 64);
    DrawLine(2, 36, 45, 36);
    DrawPoint(40, 4);
    kxtest::Picture p = Screen();
    EXPECT_TRUE(kxtest::MatchesGolden(p, "graphics/primitives/blend.png"));

    // Source alpha over inverse source alpha, rounded: red 255*128/255, blue 200*127/255.
    EXPECT_EQ(p.at(6, 6) & 0xFFFFFF, 0x800064u);
    // Green over that: red 128*127/255, green 255*128/255, blue 100*127/255.
    EXPECT_EQ(p.at(16, 16) & 0xFFFFFF, 0x408032u);
    EXPECT_EQ(p.at(30, 30) & 0xFFFFFF, 0x008064u);  // green over the clear colour alone
    EXPECT_EQ(p.at(40, 4) & 0xFFFFFF, 0x4040D6u);   // white at a quarter
    EXPECT_EQ(p.at(40, 10) & 0xFFFFFF, 0x0000C8u);  // untouched clear colour
}

// A negative size halves to a radius near 2^30; it draws nothing instead of plotting
// for minutes.
TEST_F(PrimitivesTest, NegativeEllipseSizeDrawsNothing) {
    Open(32, 32);
    DrawEllipse(4, 4, -10, 10, 0);
    DrawEllipse(4, 4, 10, -10, 1);
    EXPECT_TRUE(Lit(Screen(), 0, 0, 32, 32).empty());
}

// Boxes at the ends of the 32-bit range are clipped to the screen, not wrapped around.
TEST_F(PrimitivesTest, BoxesBeyondTheIntegerRangeClip) {
    Open(32, 32);
    DrawRectangle(INT32_MAX - 4, 2, INT32_MAX, 10, 1);  // starts far right: nothing on screen
    EXPECT_TRUE(Lit(Screen(), 0, 0, 32, 32).empty());
    DrawRectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1);  // ends at (-2, -2)
    EXPECT_TRUE(Lit(Screen(), 0, 0, 32, 32).empty());
    DrawRectangle(-1000000, 4, 1000000 + 8, 4, 1);  // from far left to x = 6
    EXPECT_EQ(Lit(Screen(), 0, 4, 32, 1).size(), 7u);
}

TEST_F(PrimitivesTest, EndFrameTwicePresentsOnce) {
    Open(16, 16);
    gfx::Device* device = gEngine.graphics.device;
    auto frontPixel = [&] {
        gfx::Surface* surface = nullptr;
        EXPECT_TRUE(gfx::Succeeded(
            device->CreateOffscreenPlainSurface(16, 16, gfx::kFormatA8R8G8B8, gfx::kPoolSystemMem, &surface)));
        device->GetFrontBufferData(0, surface);
        gfx::LockedRect locked{};
        surface->LockRect(&locked, nullptr, gfx::kLockReadOnly);
        uint32_t pixel = static_cast<const uint32_t*>(locked.bits)[0] & 0xFFFFFF;
        surface->UnlockRect();
        surface->Release();
        return pixel;
    };

    SetClearColor(255, 0, 0);
    ClearScreen();
    DrawPoint(15, 15);  // opens the scene
    EXPECT_EQ(gEngine.graphics.inScene, 1);
    EXPECT_EQ(EndFrame(), 0);  // the present's own result: success
    EXPECT_EQ(gEngine.graphics.inScene, 0);
    EXPECT_EQ(frontPixel(), 0xFF0000u);

    SetClearColor(0, 255, 0);
    ClearScreen();  // clearing does not open a scene...
    EXPECT_EQ(gEngine.graphics.inScene, 0);
    EXPECT_EQ(EndFrame(), 0);  // ...so nothing is presented
    EXPECT_EQ(frontPixel(), 0xFF0000u);

    DrawPoint(0, 0);  // drawing after EndFrame opens a new scene
    EXPECT_EQ(gEngine.graphics.inScene, 1);
    EXPECT_EQ(EndFrame(), 0);
    EXPECT_EQ(frontPixel(), 0xFFFFFFu);
}

TEST_F(PrimitivesTest, NoSceneOpensWhileARenderTargetIsActive) {
    Open(16, 16);
    EndFrame();
    gEngine.graphics.renderTargetActive = 1;
    BeginScene();
    EXPECT_EQ(gEngine.graphics.inScene, 0);
    gEngine.graphics.renderTargetActive = 0;
    BeginScene();
    EXPECT_EQ(gEngine.graphics.inScene, 1);
}

TEST(ColoursTest, ComposedFromTheLowByteOfEachArgument) {
    SetClearColor(255, 0, 0);
    EXPECT_EQ(gEngine.graphics.clearColor, 0xFFFF0000u);
    SetDrawColor(300, 0, 0, 255);
    EXPECT_EQ(gEngine.graphics.drawColor, 0xFF2C0000u);
    SetDrawColor(-1, 0x1234, 7, 0x180);
    EXPECT_EQ(gEngine.graphics.drawColor, 0x80FF3407u);
    EXPECT_EQ(GetDrawColorRed(), 0xFF);
    EXPECT_EQ(GetDrawColorGreen(), 0x34);
    EXPECT_EQ(GetDrawColorBlue(), 7);
    SetDrawColorValue(0xFFFFFFFFu);
    SetClearColorValue(0xFF000000u);
}

}  // namespace
