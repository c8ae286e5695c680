/*
 * Starts the engine in a 32-bit mode, with or without 3D, for tests and benchmarks, and tears it
 * down again. The unpaced variant first applies the headless defaults and turns off present
 * pacing.
 */
#include "support/headless/headless_engine.h"

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "platform/gfx/present.h"
#include "support/headless/headless_env.h"

namespace headless {

bool StartEngine(const EngineMode& mode) {
    gEngine.frame.active = 1;
    const bool started = mode.with3D ? SetGraphicMode3D(mode.width, mode.height, 32, mode.windowMode, 0)
                                     : SetGraphicMode(mode.width, mode.height, 32, mode.windowMode, 0);
    // A successful mode change is not enough on its own: a window and a device must also exist.
    return started && gEngine.frame.window && gEngine.graphics.device;
}

void StopEngine() {
    ShutdownEngine();
    DestroyDXWindow();
}

bool StartUnpacedEngine(int32_t width, int32_t height, bool with3D) {
    UseHeadlessDefaults();
    gfx::test::PaceHeadlessPresents(false);
    return StartEngine({.width = width, .height = height, .with3D = with3D});
}

}  // namespace headless
