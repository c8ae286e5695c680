#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"
#include "platform/os/window.h"

enum MessageStep : int32_t {
    kNoMessage = 0,        // nothing waiting
    kMessageDispatched = 1,
    kQuitMessage = 2,
};

// Creates (or creates again) the engine window for a client area of width x height.
// mode 1 is full screen, anything else windowed. Ends through RuntimeError on failure.
void CreateDXWindow(int32_t width, int32_t height, int32_t mode, uint8_t minMaxBoxes);
// The engine window's procedure: activation, paint, close, cursor, keys and mouse.
intptr_t WindowProcedure(os::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Takes one waiting message, if any, and dispatches it.
MessageStep PumpMessage();
// Stops the frames-per-second timer, destroys the window and unregisters its class.
void DestroyDXWindow();

void SetWindowTitle(const String& text);
void SetWindowIconFile(const String& fileName);
void SetWindowIconResource(uint16_t id);
void ShowMouseCursor();
void HideMouseCursor();
String GetCommandLineArgs();
