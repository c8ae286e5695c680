#pragma once
#include "engine/text/kx_string.h"

/// @file
/// The engine's fatal error.

/// Ends the program on an error it cannot go on from: shows the arrow, shuts the engine
/// down, destroys the window, writes the message to standard error, shows it in a box
/// titled "Runtime Error" when there is a display, and exits with code 1. Never returns.
[[noreturn]] void RuntimeError(const String& message);
