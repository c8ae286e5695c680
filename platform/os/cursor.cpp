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
    // Asked on every pointer move; the window system is told only of a change, since each
    // telling is a request to the display server.
    if (SDL_WasInit(SDL_INIT_VIDEO) && (SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE) != gVisible)
        SDL_ShowCursor(gVisible ? SDL_ENABLE : SDL_DISABLE);
}

bool IsCursorVisible() { return gVisible; }

void WarpCursor(Window* window, int x, int y) {
    if (!window) return;
    int wx, wy;
    BackBufferToWindow(window, x, y, &wx, &wy);
    // A pointer already there stays: a warp waits on the display server, and screens that
    // keep the pointer where it is call this every frame.
    int px = 0, py = 0;
    SDL_GetMouseState(&px, &py);
    if (SDL_GetMouseFocus() == window->sdl && px == wx && py == wy) return;
    SDL_WarpMouseInWindow(window->sdl, wx, wy);
}

}  // namespace os
