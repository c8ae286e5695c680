// kestrix-demo: opens the engine's graphic mode and animates its drawing primitives with
// blending until Escape is pressed or the window is closed. Full screen unless
// KESTRIX_WINDOWED=1 is set. Each feature draws from its own small function.

#include <cmath>
#include <cstdint>

#include "engine/frame/entry.h"
#include "engine/frame/frame_update.h"
#include "engine/frame/timing.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/display_modes.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "engine/input/keyboard.h"

namespace {

constexpr uint32_t kEscape = 27;
constexpr double kFrameSeconds = 1.0 / 30.0;

int32_t Wave(uint32_t frame, double period, int32_t amplitude) {
    return static_cast<int32_t>(amplitude * std::sin(frame * 6.283185307179586 / period));
}

// A drifting field of stars, brighter toward the bottom of the screen.
void DrawStarField(uint32_t frame) {
    const int32_t w = static_cast<int32_t>(GetScreenWidth());
    const int32_t h = static_cast<int32_t>(GetScreenHeight());
    for (int32_t i = 0; i < 160; ++i) {
        int32_t x = (i * 97 + static_cast<int32_t>(frame) * (1 + i % 3)) % w;
        int32_t y = (i * 53) % h;
        int32_t level = 80 + (y * 175) / h;
        SetDrawColor(level, level, level, 255);
        DrawPoint(x, y);
    }
}

// A fan of lines turning around the screen's centre, colours cycling.
void DrawLineFan(uint32_t frame) {
    const int32_t cx = static_cast<int32_t>(GetScreenWidth() / 2);
    const int32_t cy = static_cast<int32_t>(GetScreenHeight() / 2);
    for (int32_t i = 0; i < 24; ++i) {
        double angle = (frame * 0.02) + i * 6.283185307179586 / 24.0;
        int32_t x = cx + static_cast<int32_t>(260 * std::cos(angle));
        int32_t y = cy + static_cast<int32_t>(260 * std::sin(angle));
        SetDrawColor(128 + 127 * (i % 2), 64 + i * 8, 255 - i * 8, 160);
        DrawLine(cx, cy, x, y);
    }
}

// Translucent filled rectangles sliding over each other, with outlines around them.
void DrawOverlappingRectangles(uint32_t frame) {
    const uint32_t colours[] = {0x80FF4040u, 0x8040FF40u, 0x804040FFu};
    for (int32_t i = 0; i < 3; ++i) {
        int32_t x = 80 + i * 70 + Wave(frame + i * 20, 120.0, 60);
        int32_t y = 60 + i * 40;
        SetDrawColorValue(colours[i]);
        DrawRectangle(x, y, 160, 120, 1);
        SetDrawColorValue(0xFFFFFFFFu);
        DrawRectangle(x, y, 160, 120, 0);
    }
}

// Ellipses breathing in and out: outlines of both shapes and blended filled ones.
void DrawBreathingEllipses(uint32_t frame) {
    const int32_t right = static_cast<int32_t>(GetScreenWidth()) - 220;
    int32_t grow = Wave(frame, 90.0, 40);
    SetDrawColorValue(0xA0FFD040u);
    DrawEllipse(right, 60, 160 + grow, 90 - grow / 2, 1);
    SetDrawColorValue(0xFFFFFFFFu);
    DrawEllipse(right, 60, 160 + grow, 90 - grow / 2, 0);
    SetDrawColorValue(0x9040C0FFu);
    DrawEllipse(right + 40, 220, 70 - grow / 2, 150 + grow, 1);
    SetDrawColorValue(0xFF40C0FFu);
    DrawEllipse(right + 40, 220, 70 - grow / 2, 150 + grow, 0);
}

void DrawFrame(uint32_t frame) {
    ClearScreen();
    DrawStarField(frame);
    DrawLineFan(frame);
    DrawOverlappingRectangles(frame);
    DrawBreathingEllipses(frame);
}

// The same 30 frames per second as the game, sleeping while more than a few
// milliseconds remain so the demo does not spin a core.
void WaitForNextFrame(double& accumulated) {
    while (accumulated < kFrameSeconds) {
        if (kFrameSeconds - accumulated > 0.004) Delay(1);
        accumulated += GetFrameTime();
    }
    accumulated -= kFrameSeconds;
    if (accumulated > kFrameSeconds) accumulated = 0.0;
}

void DemoMain() {
    SetGraphicMode(800, 600, 32, 1, 0);
    SetWindowTitle("Kestrix demo");
    SetClearColor(16, 16, 40);
    uint32_t frame = 0;
    double accumulated = 0.0;
    ResetTimer();
    while (UpdateFrame()) {
        if (IsKeyHit(kEscape)) break;
        DrawFrame(frame++);
        EndFrame();
        WaitForNextFrame(accumulated);
    }
}

} // namespace

int main(int argc, char** argv) { return KestrixMain(argc, argv, DemoMain); }
