/*
 * Starts and stops the headless engine for tests. Opening and closing both reset the OS test seam,
 * so each test begins from a reset seam. CloseEngine also turns the 16-bit texture seam back off.
 * LoseDeviceOverMinimise schedules a minimise and a restore for the same next frame and marks the
 * current device lost.
 */
#include "tests/support/engine_fixture.h"

#include "engine/frame/engine_state.h"
#include "platform/gfx/device.h"
#include "platform/os/test_seam.h"
#include "support/headless/headless_engine.h"

namespace kxtest {

void OpenEngine(const EngineStart& how) {
    os::test::ResetSeam();
    if (how.virtualClock) os::test::UseVirtualClock(true, 1000);
    gfx::test::SetArgbTexturesUnavailable(how.sixteenBitTextures);
    gEngine.frame.needsRestore = 0;
    gEngine.frame.showCommand = how.shown ? 10 : 0;
    headless::StartEngine({.width = how.width, .height = how.height, .windowMode = how.mode});
    ASSERT_NE(gEngine.frame.window, nullptr);
    ASSERT_NE(gEngine.graphics.device, nullptr);
}

void CloseEngine() {
    headless::StopEngine();
    gfx::test::SetArgbTexturesUnavailable(false);
    os::test::ResetSeam();
}

void LoseDeviceOverMinimise() {
    const uint64_t next = os::FrameNumber() + 1;
    os::test::SetScript({{next, os::test::EventKind::Minimise, 0, 0}, {next, os::test::EventKind::Restore, 0, 0}});
    gfx::test::SetDeviceLost(gEngine.graphics.device, true);
}

}  // namespace kxtest
