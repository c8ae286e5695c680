#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// The engine window, its title, icon and cursor, and the command line.

/// Creates (or creates again) the engine window for a client area of width x height.
/// mode 1 is full screen, anything else windowed; minMaxBoxes adds the minimise and
/// maximise boxes to a window. Ends the program through RuntimeError on failure.
void CreateDXWindow(int32_t width, int32_t height, int32_t mode, uint8_t minMaxBoxes);
/// Stops the frames-per-second timer, destroys the window and unregisters its class.
void DestroyDXWindow();

/// Sets the window's title; nothing without a window.
void SetWindowTitle(const String& text);
/// Sets the window's icon from a picture file, scaled to 32 by 32; a file that cannot be
/// read changes nothing.
void SetWindowIconFile(const String& fileName);
/// Sets the window's icon to the program's own icon (there is one, whatever the number).
void SetWindowIconResource(uint16_t id);
/// Shows the arrow cursor over the window.
void ShowMouseCursor();
/// Hides the cursor over the window.
void HideMouseCursor();
/// A copy of the command line the program was started with.
String GetCommandLineArgs();
