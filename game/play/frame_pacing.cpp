#include "game/play/frame_pacing.h"

#include "engine/kestrix.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 30.0f;  // 0.033333335 as a float
// Sleep while more than this is left, then spin for the rest: the same frames, little CPU.
constexpr float kSpinSeconds = 0.002f;

float gAccumulated = 0.0f;

} // namespace

void WaitFrameTime() {
    for (;;) {
        gAccumulated += static_cast<float>(GetFrameTime());
        if (gAccumulated >= kFrameSeconds) break;
        const float left = kFrameSeconds - gAccumulated;
        if (left > kSpinSeconds) Delay(static_cast<uint32_t>((left - kSpinSeconds) * 1000.0f));
    }
    gAccumulated = 0.0f;
}
