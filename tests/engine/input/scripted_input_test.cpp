/*
 * Runs the engine at 800x600, shown windowed or scaled full screen according to the parameter (2
 * or 1). It feeds keys, mouse buttons, wheel notches and moves through the input script and checks
 * what the queries report frame by frame. Events are stamped from Now(), so one at f + 1 is
 * delivered by the next UpdateFrame. SetUp removes KESTRIX_WINDOWED so the variable plays no part
 * in the mode under test. TearDown puts it back only if it was set before.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/kestrix.h"
#include "platform/os/test_seam.h"
#include "platform/os/window.h"
#include "tests/support/engine_fixture.h"

namespace {

using os::test::EventKind;

// The engine up in a window (or scaled full screen), fed by the input script.
class ScriptedInput : public kxtest::EngineFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        const char* windowed = std::getenv("KESTRIX_WINDOWED");
        // Both the value and whether it existed are kept, because an unset variable and one set to
        // an empty string differ.
        savedWindowed_ = windowed ? windowed : "";
        hadWindowed_ = windowed != nullptr;
        unsetenv("KESTRIX_WINDOWED");
        Open({.width = 800, .height = 600, .mode = GetParam(), .virtualClock = true, .shown = true});
        FlushKeys();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        if (hadWindowed_) setenv("KESTRIX_WINDOWED", savedWindowed_.c_str(), 1);
    }
    uint64_t Now() const { return os::FrameNumber(); }

    std::string savedWindowed_;
    bool hadWindowed_ = false;
};

TEST_P(ScriptedInput, KeysArriveThroughThePumpWithAutoRepeat) {
    uint64_t f = Now();
    os::test::SetScript({{f + 1, EventKind::KeyDown, 37},
                         {f + 2, EventKind::KeyDown, 37, 1},
                         {f + 3, EventKind::KeyUp, 37},
                         {f + 3, EventKind::KeyDown, 65}});
    ASSERT_EQ(UpdateFrame(), 1);
    // A hit consumes the down state too, so after IsKeyHit the key reads as up even though it is
    // still held.
    EXPECT_EQ(IsKeyDown(37), 1);
    EXPECT_EQ(IsKeyHit(37), 1);
    EXPECT_EQ(IsKeyDown(37), 0);
    ASSERT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(IsKeyHit(37), 1) << "the auto-repeat refills the key state";
    // The release of 37 and the press of 65 arrive together in this third frame. The queue then
    // holds 37, its repeat 37, and 'a'.
    ASSERT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(IsKeyDown(37), 0);
    EXPECT_EQ(GetKeyChar(), 37);
    EXPECT_EQ(GetKeyChar(), 37) << "the repeat is queued too";
    EXPECT_EQ(GetKeyChar(), 'a');
    EXPECT_EQ(GetKeyChar(), 0);
}

TEST_P(ScriptedInput, WaitKeyReturnsTheNextKeyAndZeroOnClose) {
    uint64_t f = Now();
    os::test::SetScript({{f + 3, EventKind::KeyDown, 123}, {f + 6, EventKind::Close}});
    // WaitKey runs frames until the press at f + 3 and returns its code. The second wait runs on
    // until the close at f + 6 and returns 0.
    EXPECT_EQ(WaitKey(), 123u);
    EXPECT_EQ(WaitKey(), 0u);
    EXPECT_GE(Now(), f + 6);
}

TEST_P(ScriptedInput, MouseButtonsAndReleaseLatchFrameByFrame) {
    uint64_t f = Now();
    os::test::SetScript(
        {{f + 2, EventKind::MouseDown, 1}, {f + 4, EventKind::MouseUp, 1}, {f + 5, EventKind::MouseDown, 3}});
    // The press at f + 2 shows in the second frame. The release at f + 4 shows in the fourth
    // frame, where the latch fires. Script button 3 shows as mask 2 in the fifth frame.
    const bool released[] = {false, false, false, true, false};
    const uint32_t buttons[] = {0, 1, 1, 0, 2};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(UpdateFrame(), 1);
        EXPECT_EQ(GetMouseButtons(), buttons[i]) << "frame " << i;
        EXPECT_EQ(IsMouseButtonReleased(1), released[i]) << "frame " << i;
    }
    FlushMouseButtons();
    EXPECT_EQ(GetMouseButtons(), 0u);
    ASSERT_EQ(UpdateFrame(), 1);
    // The flush clears only the stored mask. The right button is still held in the script, so the
    // next poll reports it again.
    EXPECT_EQ(GetMouseButtons(), 2u) << "the next poll refills the mask";
}

TEST_P(ScriptedInput, NamedMouseButtonsAreTheButtonsPressed) {
    uint64_t f = Now();
    // The script numbers buttons 1 left, 2 middle, 3 right.
    os::test::SetScript({{f + 1, EventKind::MouseDown, 1},
                         {f + 2, EventKind::MouseDown, 2},
                         {f + 3, EventKind::MouseDown, 3},
                         {f + 4, EventKind::MouseUp, 1}});
    const uint32_t down[] = {kMouseLeft, kMouseLeft | kMouseMiddle, kMouseLeft | kMouseMiddle | kMouseRight,
                             kMouseMiddle | kMouseRight};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(UpdateFrame(), 1);
        EXPECT_EQ(GetMouseButtons(), down[i]) << "frame " << i;
    }
    EXPECT_TRUE(IsMouseButtonDown(kMouseMiddle | kMouseRight));
    EXPECT_FALSE(IsMouseButtonDown(kMouseLeft));
}

TEST_P(ScriptedInput, WaitMouseButtonReturnsTheMask) {
    uint64_t f = Now();
    // Every wait here has a close request behind it, so a fault ends the test, not the run.
    os::test::SetScript({{f + 4, EventKind::MouseDown, 3}, {f + 20, EventKind::Close}});
    // The wait ends at the press at f + 4 with the right button's mask, 2.
    EXPECT_EQ(WaitMouseButton(), 2u);
    EXPECT_EQ(WaitMouseButton(), 2u) << "a button still held ends the wait at once";
    uint64_t g = Now();
    // A new script releases the button and then closes the window, and the wait returns 0.
    os::test::SetScript({{g + 1, EventKind::MouseUp, 3}, {g + 3, EventKind::Close}});
    EXPECT_EQ(WaitMouseButton(), 0u);
}

TEST_P(ScriptedInput, WheelAccumulates) {
    uint64_t f = Now();
    int32_t before = GetMouseZ();
    os::test::SetScript({{f + 1, EventKind::MouseWheel, 2}, {f + 2, EventKind::MouseWheel, -1}});
    ASSERT_EQ(UpdateFrame(), 1);
    // Two notches give a speed of two notches' units. After the later -1 notch, Z stands one
    // notch's units above where it started.
    EXPECT_EQ(GetMouseZSpeed(), 2 * input::kWheelUnitsPerNotch);
    ASSERT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(GetMouseZ(), before + input::kWheelUnitsPerNotch);
}

TEST_P(ScriptedInput, MouseMovesAreBackBufferPixels) {
    // The move arrives in the third frame and reads back unchanged in both modes.
    os::test::SetScript({{Now() + 3, EventKind::MouseMove, 640, 480}});
    for (int i = 0; i < 3; ++i) ASSERT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(GetMouseX(), 640);
    EXPECT_EQ(GetMouseY(), 480);
}

TEST_P(ScriptedInput, SetMousePositionLandsThePointerOnThatPixel) {
    SetMousePosition(123, 456);
    int wx = 0, wy = 0, bx = 0, by = 0;
    // Going from back buffer to window and back must land on the same pixel, including under
    // full-screen scaling.
    os::BackBufferToWindow(gEngine.frame.window, 123, 456, &wx, &wy);
    os::WindowToBackBuffer(gEngine.frame.window, wx, wy, &bx, &by);
    EXPECT_EQ(bx, 123);
    EXPECT_EQ(by, 456);
    ASSERT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(GetMouseX(), 123) << "the pointer's own move message agrees";
    EXPECT_EQ(GetMouseY(), 456);
}

// Parameter 2 runs windowed and 1 runs full screen, and the lambda names each instance.
INSTANTIATE_TEST_SUITE_P(WindowedAndFullScreen, ScriptedInput, ::testing::Values(2, 1),
                         [](const auto& info) { return info.param == 2 ? "Windowed" : "FullScreen"; });

}  // namespace
