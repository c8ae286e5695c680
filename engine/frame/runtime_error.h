#pragma once
#include "engine/text/kx_string.h"

// The engine's fatal error: shows the arrow, shuts the engine down, destroys the window,
// writes the message to standard error, shows it in a box titled "Runtime Error" when
// there is a display, and ends the process with exit code 1.
[[noreturn]] void RuntimeError(const String& message);
