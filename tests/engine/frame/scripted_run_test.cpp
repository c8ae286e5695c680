/*
 * Runs a complete engine loop under a scripted run. A queued Close event makes UpdateFrame return
 * false on a set frame, and a frame hook reads the back buffer at a chosen frame. The virtual
 * clock confirms that the frame pacing took the expected time. A separate test shows that reading
 * the back buffer fails when there is no device.
 */
#include "engine/frame/test_run.h"

#include <gtest/gtest.h>

#include "engine/frame/engine_state.h"
#include "engine/frame/frame_update.h"
#include "engine/frame/timing.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/scene.h"

namespace {

using os::test::EventKind;

// A screen loop as the game writes them: update, draw, present, pace to 30 frames a second.
int RunPacedLoop() {
    int frames = 0;
    while (UpdateFrame()) {
        ++frames;
        SetClearColor(uint8_t(frames * 10), 0, 0);
        ClearScreen();
        EndFrame();
        // GetFrameTime is read repeatedly until a thirtieth of a second has accumulated; on the
        // virtual clock each read moves time on.
        double waited = 0.0;
        while (waited < 1.0 / 30.0) waited += GetFrameTime();
    }
    return frames;
}

TEST(ScriptedRun, WholeLoopRunsDeterministicallyAndShowsEachFrame) {
    test::StartScriptedRun({});
    gEngine.frame.active = 1;
    SetGraphicMode(800, 600, 32, 2);
    // The next frame's number, so the Close at first + 9 reaches the tenth UpdateFrame call.
    uint64_t first = os::FrameNumber() + 1;
    os::test::AddScriptEvent({first + 9, EventKind::Close});

    uint32_t seenAtFive = 0;
    uint32_t width = 0, height = 0;
    test::SetFrameHook([&](uint64_t frame) {
        if (frame != first + 5) return;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(test::ReadBackBuffer(pixels, width, height));
        // Picks the centre pixel: for 800x600 that is index 300 * 800 + 400 = 240400.
        seenAtFive = pixels[size_t(height / 2) * width + width / 2];
    });
    int64_t startNs = os::test::VirtualNanoseconds();
    int frames = RunPacedLoop();

    EXPECT_EQ(frames, 9);  // the tenth update took the close
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 600u);
    EXPECT_EQ(seenAtFive & 0x00FFFFFFu, 50u << 16);  // what the fifth loop pass drew
    // Nine passes of a thirtieth of a second each come to 0.3 s of virtual time.
    double seconds = (os::test::VirtualNanoseconds() - startNs) / 1e9;
    EXPECT_NEAR(seconds, 9.0 / 30.0, 0.01);

    ShutdownEngine();
    DestroyDXWindow();
    test::EndScriptedRun();
}

TEST(ScriptedRun, BackBufferNeedsADevice) {
    std::vector<uint32_t> pixels;
    uint32_t w = 1, h = 1;
    // Without a device the read fails and sets the reported width to 0 even though it started at
    // 1.
    EXPECT_FALSE(test::ReadBackBuffer(pixels, w, h));
    EXPECT_EQ(w, 0u);
}

}  // namespace
