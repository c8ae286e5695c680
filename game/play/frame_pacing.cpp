/*
 * Paces the game loop at thirty frames per second through the engine.
 */
#include "game/play/frame_pacing.h"

#include "engine/kestrix.h"

void WaitGameFrame() {
    constexpr float kFrameSeconds = 1.0f / 30.0f;  // 0.033333335 as a float
    WaitFrameTime(kFrameSeconds);
}
