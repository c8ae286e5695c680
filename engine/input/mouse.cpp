#include "engine/input/mouse.h"

#include "engine/frame/frame_update.h"
#include "engine/input/input_devices.h"
#include "engine/input/input_state.h"
#include "engine/input/release_latch.h"
#include "platform/os/cursor.h"
#include "platform/os/window.h"

void OnMouseMove(uint32_t x, uint32_t y) {
    // The message carries two unsigned 16-bit fields, so positions are never negative.
    gInput.cursorX = static_cast<int32_t>(x & 0xFFFF);
    gInput.cursorY = static_cast<int32_t>(y & 0xFFFF);
}

int32_t GetMouseX() { return gInput.cursorX; }
int32_t GetMouseY() { return gInput.cursorY; }
int32_t GetMouseZ() { return gInput.wheelTotal; }
int32_t GetMouseXSpeed() { return gInput.mouseState.dx; }
int32_t GetMouseYSpeed() { return gInput.mouseState.dy; }
int32_t GetMouseZSpeed() { return gInput.mouseState.wheel; }
uint32_t GetMouseButtons() { return gInput.mouseButtons; }

bool IsMouseButtonDown(uint32_t mask) { return (gInput.mouseButtons & mask) == mask; }

bool IsMouseButtonReleased(uint32_t mask) {
    bool down = (gInput.mouseButtons & mask) == mask;
    return TakeReleaseEdge(down, gInput.mouseReleaseLatch);
}

void FlushMouseButtons() { gInput.mouseButtons = 0; }

uint32_t WaitMouseButton() {
    gInput.mouseButtons = 0;
    while (gInput.mouseButtons == 0) {
        if (!UpdateFrame()) return 0;
    }
    return gInput.mouseButtons;
}

void SetMousePosition(int32_t x, int32_t y) {
    gInput.cursorX = x;
    gInput.cursorY = y;
    // The pointer lands on that back-buffer pixel, whether the picture is shown in a
    // window or scaled to the full screen.
    if (os::Window* window = os::CurrentWindow()) os::WarpCursor(window, x, y);
}
