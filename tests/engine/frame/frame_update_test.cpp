/*
 * Runs UpdateFrame on the virtual clock against scripted window events. It checks the return
 * value, frame counting, the minimise and restore path with device loss and render-target
 * recovery, and the one-second frames-per-second timer. Other tests cover the window title,
 * cursor, style and size, the death paths that print a message and exit with code 1, the
 * KestrixMain entry that runs a game function and then tears everything down, and full-screen
 * pointer mapping. Scripted events are keyed by os::FrameNumber, so each test schedules them
 * relative to the number it reads first.
 */
#include "engine/frame/frame_update.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/frame/engine_state.h"
#include "engine/frame/entry.h"
#include "engine/frame/runtime_error.h"
#include "engine/frame/timing.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/images.h"
#include "engine/graphics/pixel_access.h"
#include "engine/graphics/scene.h"
#include "platform/gfx/device.h"
#include "platform/os/cursor.h"
#include "platform/os/test_seam.h"
#include "tests/support/engine_fixture.h"

namespace {

using os::test::EventKind;

// The engine up in an 800x600 window, with the virtual clock and an input script.
class FrameLoop : public kxtest::EngineFixture {
protected:
    // Each FrameLoop test starts from a shown 800x600 window on the virtual clock.
    void SetUp() override { Open({.width = 800, .height = 600, .virtualClock = true, .shown = true}); }
};

// The close is scheduled two frames ahead. The first call returns 1, the call that sees the close
// returns 0, and later calls go back to 1.
TEST_F(FrameLoop, CloseMakesExactlyOneUpdateFrameReturnZero) {
    uint64_t now = os::FrameNumber();
    os::test::SetScript({{now + 2, EventKind::Close}});
    EXPECT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(UpdateFrame(), 0);
    EXPECT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(UpdateFrame(), 1);
    EXPECT_NE(gEngine.frame.window, nullptr);  // only the entry destroys the window
}

TEST_F(FrameLoop, FramesAreCountedEvenWhenUpdateFrameReturnsZero) {
    // Counts from zero so that both calls can be counted exactly.
    gEngine.frame.frameCounter = 0;
    os::test::SetScript({{os::FrameNumber() + 1, EventKind::Close}});
    EXPECT_EQ(UpdateFrame(), 0);
    EXPECT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(gEngine.frame.frameCounter, 2u);
}

TEST_F(FrameLoop, SwitchingAwayWithoutMinimisingKeepsRunning) {
    uint64_t now = os::FrameNumber();
    // Focus lost and regained without a minimise leaves the frame active with no restore pending.
    os::test::SetScript({{now + 1, EventKind::FocusLost}, {now + 3, EventKind::FocusGained}});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(gEngine.frame.active, 1);
    EXPECT_EQ(gEngine.frame.needsRestore, 0);
}

TEST_F(FrameLoop, MinimiseAndRestoreResetsTheDeviceWithoutPollingInput) {
    gfx::Device* device = gEngine.graphics.device;
    ASSERT_NE(device, nullptr);
    uint64_t now = os::FrameNumber();
    os::test::SetScript({{now + 1, EventKind::Minimise}, {now + 5, EventKind::Restore}});
    // The device notices the loss while the window is down.
    gfx::test::SetDeviceLost(device, true);
    ASSERT_EQ(device->TestCooperativeLevel(), gfx::kErrDeviceLost);
    gfx::test::SetDeviceLost(device, false);

    // A poll clears the button mask, so a mark left in it shows whether one ran.
    gEngine.input.mouseButtons = 0x80;
    const int64_t before = os::test::VirtualNanoseconds();
    EXPECT_EQ(UpdateFrame(), 1);  // minimised, waited, restored
    // The wait sleeps between its looks at the window rather than spinning on it.
    EXPECT_GE(os::test::VirtualNanoseconds() - before, int64_t(10) * 1000000);
    // That one call handled the minimise, the wait, the restore and the device reset.
    EXPECT_EQ(gEngine.frame.active, 1);
    EXPECT_EQ(gEngine.frame.needsRestore, 0);
    EXPECT_EQ(device->TestCooperativeLevel(), gfx::kOk);
    // The mark survives because the restoring frame skips the input poll.
    EXPECT_EQ(gEngine.input.mouseButtons, 0x80u);

    EXPECT_EQ(UpdateFrame(), 1);
    // The next ordinary frame polls again, which clears the mask.
    EXPECT_EQ(gEngine.input.mouseButtons, 0u);
}

TEST_F(FrameLoop, RenderTargetPictureSurvivesMinimiseAndRestore) {
    // The test needs the target's contents, not just the target, to outlast a device loss.
    uint32_t target = CreateRenderTargetImage(64, 64);
    ASSERT_NE(target, 0u);
    SetRenderTarget(target);
    SetClearColor(0, 200, 0);
    ClearScreen();
    SetRenderTarget(GetBackBufferHandle());
    // Green 200 reads back as 0x00C800 once alpha is masked off.
    ASSERT_EQ(ReadPixel(10, 10, target) & 0x00FFFFFFu, 0x00C800u);

    uint64_t now = os::FrameNumber();
    // Minimise and restore arrive in the same frame, so one UpdateFrame covers the whole round
    // trip.
    os::test::SetScript({{now + 1, EventKind::Minimise}, {now + 1, EventKind::Restore}});
    gfx::test::SetDeviceLost(gEngine.graphics.device, true);
    ASSERT_EQ(gEngine.graphics.device->TestCooperativeLevel(), gfx::kErrDeviceLost);
    gfx::test::SetDeviceLost(gEngine.graphics.device, false);
    EXPECT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(gEngine.frame.needsRestore, 0);
    EXPECT_EQ(ReadPixel(10, 10, target) & 0x00FFFFFFu, 0x00C800u);
}

// Restore also completes when no loss was ever reported.
TEST_F(FrameLoop, RestoreFinishesWhenTheDeviceWasNeverLost) {
    uint64_t now = os::FrameNumber();
    os::test::SetScript({{now + 1, EventKind::Minimise}, {now + 1, EventKind::Restore}});
    EXPECT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(gEngine.frame.needsRestore, 0);
    EXPECT_EQ(UpdateFrame(), 1);
}

// A close during the minimised wait returns 0 at once, leaving the frame inactive with the restore
// still pending.
TEST_F(FrameLoop, QuitWhileMinimisedEndsTheWaitAtOnce) {
    uint64_t now = os::FrameNumber();
    os::test::SetScript({{now + 1, EventKind::Minimise}, {now + 9, EventKind::Close}});
    EXPECT_EQ(UpdateFrame(), 0);
    EXPECT_EQ(gEngine.frame.active, 0);
    EXPECT_EQ(gEngine.frame.needsRestore, 1);
}

// While the device stays lost, UpdateFrame returns 0 each frame and keeps needsRestore set; once
// the device is back, the next call completes the restore.
TEST_F(FrameLoop, DeviceStillLostEndsEveryFrameUntilItComesBack) {
    gfx::Device* device = gEngine.graphics.device;
    uint64_t now = os::FrameNumber();
    os::test::SetScript({{now + 1, EventKind::Minimise}, {now + 1, EventKind::Restore}});
    gfx::test::SetDeviceLost(device, true);
    EXPECT_EQ(UpdateFrame(), 0);
    EXPECT_EQ(UpdateFrame(), 0);
    EXPECT_EQ(gEngine.frame.needsRestore, 1);
    gfx::test::SetDeviceLost(device, false);
    EXPECT_EQ(UpdateFrame(), 1);
    EXPECT_EQ(gEngine.frame.needsRestore, 0);
}

TEST_F(FrameLoop, FramesPerSecondComesFromTheOneSecondTimer) {
    for (int i = 0; i < 5; ++i) UpdateFrame();
    EXPECT_EQ(GetFPS(), 0);  // nothing counted before the first second is over
    gEngine.frame.frameCounter = 0;
    for (int i = 0; i < 30; ++i) {
        // Thirty frames of 33 ms add up to 990 ms, just short of the one-second timer.
        Delay(1000 / 30);
        UpdateFrame();
    }
    EXPECT_EQ(GetFPS(), 0);
    // The timer message comes in the 31st frame's pump, after that frame was counted.
    Delay(10);
    UpdateFrame();
    EXPECT_EQ(GetFPS(), 31);
    // Handling the timer copies the count into GetFPS and resets frameCounter, so the next frame
    // counts 1 while the rate stays at 31.
    EXPECT_EQ(gEngine.frame.frameCounter, 0u);
    UpdateFrame();
    EXPECT_EQ(gEngine.frame.frameCounter, 1u);
    EXPECT_EQ(GetFPS(), 31);
}

TEST_F(FrameLoop, WindowOperations) {
    HideMouseCursor();
    EXPECT_FALSE(os::IsCursorVisible());  // at once, not at the next mouse move
    ShowMouseCursor();
    EXPECT_TRUE(os::IsCursorVisible());

    std::string longTitle(200, 'T');
    // A 200-character title is cut to 79 characters.
    SetWindowTitle(longTitle.c_str());
    EXPECT_EQ(std::strlen(gEngine.frame.title), 79u);
    SetWindowTitle("Zelvorin!");
    EXPECT_STREQ(gEngine.frame.title, "Zelvorin!");

    SetWindowIconFile("no such icon.png");  // quietly nothing
    SetWindowIconResource(101);
}

TEST_F(FrameLoop, WindowedSizeAndStyle) {
    // Client 800x600 plus the dialog frame and caption; centred on the desktop.
    EXPECT_EQ(gEngine.frame.windowStyle, 0x00C80000u);
    int frame = os::GetSystemMetric(os::Metric::DialogFrameX);
    int caption = os::GetSystemMetric(os::Metric::CaptionHeight);
    // The outer size adds the dialog frame on both sides and the caption on top, taken from the
    // system metrics.
    EXPECT_EQ(gEngine.frame.windowWidth, 800 + 2 * frame);
    EXPECT_EQ(gEngine.frame.windowHeight, 600 + caption + 2 * frame);
    ShutdownEngine();  // the device presents into the window: it goes first
    CreateDXWindow(640, 480, 2, 1);
    EXPECT_EQ(gEngine.frame.windowStyle, 0x00CB0000u);
    // With these arguments the window gets a different style, its width equals the client width,
    // and the back buffer is exactly 640x480.
    CreateDXWindow(640, 480, 1, 0);
    EXPECT_EQ(gEngine.frame.windowStyle, 0x80000000u);
    EXPECT_EQ(gEngine.frame.windowWidth, 640);
    int w, h;
    os::GetBackBufferSize(gEngine.frame.window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST(GraphicModeDeathTest, UnknownModeEndsThroughRuntimeError) {
    // The threadsafe style reruns the test binary for the death check, so the child does not
    // inherit this process's engine state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // SetGraphicMode does not accept mode 3, and it reports the failure through RuntimeError.
    EXPECT_EXIT(SetGraphicMode(800, 600, 32, 3), ::testing::ExitedWithCode(1), "Could not set graphic mode");
}

TEST(CreateDXWindowDeathTest, NoWindowSystemEndsWithTheCreateText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The environment is changed inside the death statement, so only the child loses its window
    // system.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            CreateDXWindow(800, 600, 2, 0);
        },
        ::testing::ExitedWithCode(1),
        // The window system's reason follows the text.
        "CreateDXWindow : Cannot create window \\(cannot start the window system: .+\\)");
}

TEST(RuntimeErrorDeathTest, WritesTheMessageAndExitsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is written as given rather than used as a format, so "%d" comes through
    // unchanged.
    EXPECT_EXIT(RuntimeError("disk 100%d full"), ::testing::ExitedWithCode(1), "disk 100%d full");
}

// Filled in by SmallGame while it runs inside KestrixMain, and checked after KestrixMain returns.
String gSeenArgs;
bool gSawWindow = false;
// The game body handed to KestrixMain: it reads the arguments and opens a 320x240 window.
void SmallGame() {
    gSeenArgs = GetCommandLineArgs();
    SetGraphicMode(320, 240, 32, 2);
    gSawWindow = gEngine.frame.window != nullptr && gEngine.frame.active == 1;
}

TEST(Entry, RunsTheGameThenShutsDownAndDestroysTheWindow) {
    os::test::ResetSeam();
    os::test::UseVirtualClock(true, 1000);
    char program[] = "zelvorin", one[] = "-x", two[] = "two words";
    char* argv[] = {program, one, two, nullptr};
    gEngine.frame.active = 0;
    EXPECT_EQ(KestrixMain(3, argv, SmallGame), 0);
    // argv[0] is left out, and an argument containing a space comes back in double quotes.
    EXPECT_STREQ(gSeenArgs.Text(), "-x \"two words\"");
    EXPECT_TRUE(gSawWindow);
    // After the game returns, the entry releases the device and destroys the window.
    EXPECT_EQ(gEngine.frame.window, nullptr);
    EXPECT_EQ(gEngine.graphics.device, nullptr);
    // Resets the seam again so that the virtual clock does not carry over into later tests.
    os::test::ResetSeam();
}

}  // namespace

namespace {

// Full screen on a 1024x768 desktop: the picture is scaled, and a pointer position given
// in back-buffer pixels comes back as the same pixel however the device presents.
TEST(FullScreenPointer, MouseMovesLandOnTheSameBackBufferPixel) {
    // Saves the current setting, or the fact that it is unset, so it can be restored exactly at
    // the end.
    const char* previous = std::getenv("KESTRIX_WINDOWED");
    std::string saved = previous ? previous : "";
    // With the variable at 0, mode 1 opens full screen, which the next assertion requires.
    setenv("KESTRIX_WINDOWED", "0", 1);
    ASSERT_NO_FATAL_FAILURE(
        kxtest::OpenEngine({.width = 800, .height = 600, .mode = 1, .virtualClock = true, .shown = true}));
    ASSERT_TRUE(os::IsFullScreen(gEngine.frame.window));
    uint64_t now = os::FrameNumber();
    // The second move goes to an edge pixel of the 800-wide back buffer, the last column on the
    // top row.
    os::test::SetScript({{now + 1, EventKind::MouseMove, 123, 456}, {now + 2, EventKind::MouseMove, 799, 0}});
    UpdateFrame();
    EXPECT_EQ(gEngine.input.cursorX, 123);
    EXPECT_EQ(gEngine.input.cursorY, 456);
    UpdateFrame();
    EXPECT_EQ(gEngine.input.cursorX, 799);
    EXPECT_EQ(gEngine.input.cursorY, 0);
    kxtest::CloseEngine();
    if (previous)
        setenv("KESTRIX_WINDOWED", saved.c_str(), 1);
    else
        unsetenv("KESTRIX_WINDOWED");
}

}  // namespace
