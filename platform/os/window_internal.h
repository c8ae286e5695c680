#pragma once
#include <string>

#include "platform/os/window.h"

struct SDL_Window;

namespace os {

struct Window {
    SDL_Window* sdl = nullptr;
    uint32_t id = 0;  // the window system's id, to match its events
    WindowProc proc = nullptr;
    std::string className;
    int bufferWidth = 0, bufferHeight = 0;
    bool fullScreen = false;
    bool minimised = false;
    uint32_t minimiseCount = 0;
    WindowTeardown teardown = nullptr;
    void* teardownData = nullptr;
    bool swallowEnterUp = false;  // the Enter of an Alt+Enter is not seen when released either
};

// Drops the queued messages and the timers of a window that is going away.
void ForgetWindow(Window* window);

// True once the window system is up (started on demand by CreateWindow and the display queries).
bool EnsureVideo();

}  // namespace os
