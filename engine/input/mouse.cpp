#include "engine/input/mouse.h"

#include "engine/frame/engine_state.h"
#include "engine/frame/frame_update.h"
#include "engine/input/input_devices.h"
#include "engine/input/release_latch.h"
#include "platform/os/cursor.h"
#include "platform/os/window.h"

void OnMouseMove(uint32_t x, uint32_t y) {
    // The message carries two unsigned 16-bit fields, so positions are never negative.
    gEngine.input.cursorX = static_cast<int32_t>(x & 0xFFFF);
    gEngine.input.cursorY = static_cast<int32_t>(y & 0xFFFF);
}

int32_t GetMouseX() { return gEngine.input.cursorX; }
int32_t GetMouseY() { return gEngine.input.cursorY; }
int32_t GetMouseZ() { return gEngine.input.wheelTotal; }
int32_t GetMouseXSpeed() { return gEngine.input.mouseState.dx; }
int32_t GetMouseYSpeed() { return gEngine.input.mouseState.dy; }
int32_t GetMouseZSpeed() { return gEngine.input.mouseState.wheel; }
uint32_t GetMouseButtons() { return gEngine.input.mouseButtons; }

bool IsMouseButtonDown(uint32_t mask) { return (gEngine.input.mouseButtons & mask) == mask; }

bool IsMouseButtonReleased(uint32_t mask) {
    bool down = (gEngine.input.mouseButtons & mask) == mask;
    return TakeReleaseEdge(down, gEngine.input.mouseReleaseLatch);
}

void FlushMouseButtons() { gEngine.input.mouseButtons = 0; }

uint32_t WaitMouseButton() {
    gEngine.input.mouseButtons = 0;
    while (gEngine.input.mouseButtons == 0) {
        if (!UpdateFrame()) return 0;
    }
    return gEngine.input.mouseButtons;
}

void SetMousePosition(int32_t x, int32_t y) {
    gEngine.input.cursorX = x;
    gEngine.input.cursorY = y;
    // The pointer lands on that back-buffer pixel, whether the picture is shown in a
    // window or scaled to the full screen.
    if (os::Window* window = os::CurrentWindow()) os::WarpCursor(window, x, y);
}
