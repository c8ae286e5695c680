#include "platform/os/message_box.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/os/seam_internal.h"

namespace os {

bool HasDisplay() {
    // Headless drivers have nowhere to show a box (and the window system's own box
    // would still try the X server behind them).
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
                   std::strcmp(driver, "evdev") == 0))
        return false;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

void ShowMessageBox(const char* caption, const char* text) {
    // A scripted run has nobody to press OK.
    if (!HasDisplay() || gSeam.virtualClock) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", text ? text : "", nullptr);
}

}  // namespace os
