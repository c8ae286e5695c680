#pragma once
#include <cstdint>

#include "engine/frame/window.h"
#include "platform/os/window.h"

enum MessageStep : int32_t {
    kNoMessage = 0,  // nothing waiting
    kMessageDispatched = 1,
    kQuitMessage = 2,
};

// The engine window's procedure: activation, paint, close, cursor, keys and mouse.
intptr_t WindowProcedure(os::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Takes one waiting message, if any, and dispatches it.
MessageStep PumpMessage();

// For start-up: the engine window (null before CreateDXWindow) and the windowed flag the
// graphic mode was asked with.
os::Window* EngineWindow();
void SetWindowedFlag(bool windowed);
