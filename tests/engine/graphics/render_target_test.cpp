/*
 * Tests images that serve as render targets. While a target is selected, drawing goes into it and
 * not onto the screen, and selecting the back buffer handle switches drawing back. A target can be
 * drawn, copied, reloaded and locked, and its picture survives a device lost over a minimise. Each
 * test returns to the back buffer before it reads pixels with ReadPixel.
 */
#include "tests/engine/graphics/image_test_fixture.h"

#include "engine/frame/frame_update.h"
#include "engine/graphics/image_drawing.h"
#include "engine/graphics/image_internal.h"
#include "engine/graphics/pixel_access.h"
#include "engine/graphics/primitives.h"

namespace {

using kxtest::EngineTest;

TEST_F(EngineTest, DrawingGoesIntoTheTargetUntilTheBackBufferIsChosenAgain) {
    uint32_t target = CreateRenderTargetImage(16, 16);
    ClearBlack();
    SetRenderTarget(target);
    EXPECT_EQ(gEngine.graphics.renderTargetActive, 1);
    SetDrawColorValue(0xFFFF0000u);
    DrawRectangle(0, 0, 8, 16, 1);
    // Selecting the back buffer handle clears renderTargetActive and makes the back buffer current
    // again.
    SetRenderTarget(GetBackBufferHandle());
    EXPECT_EQ(gEngine.graphics.renderTargetActive, 0);
    EXPECT_EQ(gEngine.graphics.currentTarget, GetBackBufferHandle());
    EXPECT_EQ(Screen(2, 2), 0xFF000000u);  // nothing reached the screen
    EXPECT_EQ(ReadPixel(2, 2, target), 0xFFFF0000u);
    // The red rectangle covered only the left 8 columns of the 16-wide target, so x = 12 stays
    // empty.
    EXPECT_EQ(ReadPixel(12, 2, target) & 0xFFFFFFu, 0u);
    // The picture drawn on the screen, and copied with CopyImage.
    DrawImage(target, 40, 40, 0);
    EXPECT_EQ(Screen(42, 42), 0xFFFF0000u);
    uint32_t copy = CopyImage(target);
    // The copy of a render target is itself a render target and carries the same pixels.
    EXPECT_NE(FindImage(copy)->renderTarget, nullptr);
    EXPECT_EQ(ReadPixel(3, 3, copy), 0xFFFF0000u);
    // An ordinary image cannot be a target.
    SetRenderTarget(CreateImage(4, 4, 1));
    EXPECT_EQ(gEngine.graphics.renderTargetActive, 0);
}

TEST_F(EngineTest, TargetPictureSurvivesMinimiseAndRestore) {
    uint32_t target = CreateRenderTargetImage(16, 16);
    SetRenderTarget(target);
    SetDrawColorValue(0xFF00FF00u);
    DrawRectangle(0, 0, 16, 8, 1);
    SetRenderTarget(GetBackBufferHandle());
    EndFrame();

    gfx::Device* device = gEngine.graphics.device;
    kxtest::LoseDeviceOverMinimise();
    EXPECT_EQ(UpdateFrame(), 0);
    // The target's texture is gone while minimised. Once the device is back and UpdateFrame
    // returns 1, the texture exists again with its green top half and empty bottom half.
    EXPECT_EQ(FindImage(target)->textures[0], nullptr);  // released while minimised
    gfx::test::SetDeviceLost(device, false);
    EXPECT_EQ(UpdateFrame(), 1);
    ASSERT_NE(FindImage(target)->textures[0], nullptr);
    EXPECT_EQ(ReadPixel(4, 4, target), 0xFF00FF00u);
    EXPECT_EQ(ReadPixel(4, 12, target) & 0xFFFFFFu, 0u);
    // Still a working target afterwards.
    SetRenderTarget(target);
    SetDrawColorValue(0xFF0000FFu);
    DrawPoint(4, 12);
    SetRenderTarget(GetBackBufferHandle());
    EXPECT_EQ(ReadPixel(4, 12, target), 0xFF0000FFu);
}

TEST_F(EngineTest, ReloadAndLockCopyOfATargetRedrawIntoIt) {
    uint32_t target = CreateRenderTargetImage(16, 16);
    std::string blue = WritePng("blue.png", 4, 4, [](uint32_t, uint32_t) { return 0xFF0000FFu; });
    ReloadImage(target, blue.c_str());
    // After the 4x4 blue PNG is reloaded, the 16x16 target reads blue right out to its far corner
    // (15, 15).
    EXPECT_EQ(ReadPixel(15, 15, target), 0xFF0000FFu);
    LockImage(target);
    // A write through the lock changes only that pixel; its neighbour keeps the reloaded blue.
    WriteLockedPixel(1, 1, 0xFFFFFF00u, target);
    UnlockImage(target);
    EXPECT_EQ(ReadPixel(1, 1, target), 0xFFFFFF00u);
    EXPECT_EQ(ReadPixel(2, 1, target), 0xFF0000FFu);
}

}  // namespace
