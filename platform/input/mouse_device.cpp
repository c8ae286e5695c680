#include "platform/input/mouse_device.h"

#include <SDL.h>

#include "platform/os/messages.h"
#include "platform/os/window.h"

namespace input {

struct Mouse {
    bool acquired = false;
};

namespace {

// Foreground: the window exists, is not minimised and holds the input focus. Without a
// display server (tests) there is no focus to ask about, so a shown window counts.
bool WindowInForeground() {
    os::Window* window = os::CurrentWindow();
    if (!window || os::IsMinimised(window)) return false;
    SDL_Window* sdl = os::SdlWindowOf(window);
    if (!sdl) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && SDL_strcmp(driver, "dummy") == 0) return true;
    return (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS)) != 0;
}

}  // namespace

Mouse* CreateMouse() { return new Mouse(); }

void ReleaseMouse(Mouse* mouse) { delete mouse; }

DeviceResult AcquireMouse(Mouse* mouse) {
    if (!mouse) return DeviceResult::NotAcquired;
    if (!WindowInForeground()) return DeviceResult::NotAcquired;
    mouse->acquired = true;
    return DeviceResult::Ok;
}

void UnacquireMouse(Mouse* mouse) {
    if (mouse) mouse->acquired = false;
}

DeviceResult ReadMouse(Mouse* mouse, MouseState* state) {
    if (!mouse || !state) return DeviceResult::NotAcquired;
    if (!WindowInForeground()) {
        // Losing the foreground drops the acquisition, as a foreground device does.
        mouse->acquired = false;
        return DeviceResult::InputLost;
    }
    if (!mouse->acquired) return DeviceResult::NotAcquired;
    os::MouseActivity activity = os::TakeMouseActivity();
    state->dx = activity.dx;
    state->dy = activity.dy;
    state->wheel = activity.wheel * kWheelUnitsPerNotch;
    for (int i = 0; i < 8; ++i) {
        state->buttons[i] = (activity.buttons & (1u << i)) ? 0x80 : 0x00;
    }
    return DeviceResult::Ok;
}

}  // namespace input
