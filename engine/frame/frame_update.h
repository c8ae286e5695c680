#pragma once
#include <cstdint>

/// @file
/// The once-a-frame step every screen loop starts with.

/// Once per frame, before drawing: pumps messages, waits while the window is inactive,
/// restores a lost device, polls input, restarts repeating sounds and begins the scene.
/// Returns 1 to go on, 0 once for each close request (or while the device stays lost).
int32_t UpdateFrame();
