/*
 * Exercises the mouse side of input by writing the shared gEngine.input state directly and
 * checking the query functions. It covers the release latch, mask tests for held buttons, move
 * coordinates, and polling with no mouse device. The latch tests clear mouseReleaseLatch first
 * because every test shares the same global state.
 */
#include <gtest/gtest.h>

#include "engine/frame/engine_state.h"
#include "engine/input/input_devices.h"
#include "engine/kestrix.h"

namespace {

// Stands in for a poll by setting the button mask that the queries read.
void SetButtons(uint32_t mask) { gEngine.input.mouseButtons = mask; }

TEST(MouseButtons, ReleaseLatchReportsOncePerPressFrameByFrame) {
    gEngine.input.mouseReleaseLatch = false;
    // frame by frame: up, down, down, up, up, down, up
    const uint32_t frames[] = {0, 1, 1, 0, 0, 1, 0};
    const bool expected[] = {false, false, false, true, false, false, true};
    // Frame 1's press sets the latch. Frame 3's release reports true and clears the latch, so
    // frame 4, also up, gives false. Frames 5 and 6 repeat the cycle.
    for (size_t i = 0; i < std::size(frames); ++i) {
        SetButtons(frames[i]);
        EXPECT_EQ(IsMouseButtonReleased(1), expected[i]) << "frame " << i;
    }
}

TEST(MouseButtons, OneLatchIsSharedByEveryMask) {
    gEngine.input.mouseReleaseLatch = false;
    SetButtons(1);
    EXPECT_FALSE(IsMouseButtonReleased(1));  // latch set by the left button
    EXPECT_TRUE(IsMouseButtonReleased(2)) << "the right button is up, so the shared latch fires";
    SetButtons(0);
    EXPECT_FALSE(IsMouseButtonReleased(1)) << "the left press was already reported through mask 2";
}

TEST(MouseButtons, DownNeedsEveryBitOfTheMask) {
    SetButtons(0b101);
    EXPECT_TRUE(IsMouseButtonDown(0)) << "a mask of 0 is always down";
    EXPECT_TRUE(IsMouseButtonDown(1));
    EXPECT_TRUE(IsMouseButtonDown(0b101));
    EXPECT_FALSE(IsMouseButtonDown(0b011));
    FlushMouseButtons();
    EXPECT_EQ(GetMouseButtons(), 0u);
    EXPECT_FALSE(IsMouseButtonDown(1));
}

TEST(MousePosition, MoveMessagesCarryUnsigned16BitFields) {
    OnMouseMove(400, 300);
    EXPECT_EQ(GetMouseX(), 400);
    EXPECT_EQ(GetMouseY(), 300);
    // 0x1FFFF comes out as 65535, so only the low 16 bits of each field are kept.
    OnMouseMove(0xFFFF, 0x1FFFF);
    EXPECT_EQ(GetMouseX(), 65535) << "never negative";
    EXPECT_EQ(GetMouseY(), 65535);
}

TEST(MousePosition, SetWithoutAWindowRecordsThePosition) {
    // With no window, the position is stored as given, negative values included.
    SetMousePosition(-5, 7);
    EXPECT_EQ(GetMouseX(), -5);
    EXPECT_EQ(GetMouseY(), 7);
}

TEST(MouseDevice, NoMouseDeviceDeliversNothing) {
    InputState& in = gEngine.input;
    ASSERT_EQ(in.mouse, nullptr);
    in.mouseState = input::MouseState{};
    in.mouseState.buttons[0] = 0x80;  // stale state from an earlier read stays
    in.mouseState.wheel = 120;
    int32_t before = GetMouseZ();
    // With no device, polling reuses the stored state. Button byte 0x80 reads as mask bit 1, and
    // the wheel value 120 is added to Z once more.
    PollInputDevices();
    EXPECT_EQ(GetMouseButtons(), 1u);
    EXPECT_EQ(GetMouseZ(), before + 120);
    in.mouseState = input::MouseState{};
}

}  // namespace
