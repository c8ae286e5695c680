#include "platform/os/cursor.h"

#include <SDL.h>

#include "platform/os/window_internal.h"

namespace os {

// The arrow is the window system's default cursor; the handle only has to be non-null.
struct Cursor {
    int kind;
};

namespace {
Cursor gArrow{1};
bool gVisible = true;
}  // namespace

Cursor* ArrowCursor() { return &gArrow; }

void DestroyCursor(Cursor*) {}

void SetCursor(Cursor* cursor) {
    gVisible = cursor != nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(gVisible ? SDL_ENABLE : SDL_DISABLE);
}

bool IsCursorVisible() { return gVisible; }

void WarpCursor(Window* window, int x, int y) {
    if (!window) return;
    int wx, wy;
    BackBufferToWindow(window, x, y, &wx, &wy);
    SDL_WarpMouseInWindow(window->sdl, wx, wy);
}

}  // namespace os
