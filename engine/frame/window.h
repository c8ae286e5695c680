#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

// Creates (or creates again) the engine window for a client area of width x height.
// mode 1 is full screen, anything else windowed. Ends through RuntimeError on failure.
void CreateDXWindow(int32_t width, int32_t height, int32_t mode, uint8_t minMaxBoxes);
// Stops the frames-per-second timer, destroys the window and unregisters its class.
void DestroyDXWindow();

void SetWindowTitle(const String& text);
void SetWindowIconFile(const String& fileName);
void SetWindowIconResource(uint16_t id);
void ShowMouseCursor();
void HideMouseCursor();
String GetCommandLineArgs();
