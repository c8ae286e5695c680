#pragma once
// The engine for benchmarks that draw through it: a width x height graphic mode in a hidden
// window under SDL's dummy video and audio drivers (unless the environment names others),
// its presents left unpaced so that a frame costs its work alone.

#include <cstdlib>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "platform/gfx/present.h"

namespace benchsupport {

inline void StartHeadlessEngine(int32_t width, int32_t height, bool with3D = false) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("KESTRIX_WINDOWED", "1", 0);
    gEngine.frame.active = 1;  // a hidden window is never activated; do not wait for it
    gfx::test::PaceHeadlessPresents(false);
    if (with3D)
        SetGraphicMode3D(width, height, 32, 2, 0);
    else
        SetGraphicMode(width, height, 32, 2, 0);
}

inline void StopHeadlessEngine() {
    ShutdownEngine();
    DestroyDXWindow();
}

}  // namespace benchsupport
