#pragma once
#include <cstdint>

// Once per frame, before drawing: pumps messages, waits while the window is inactive,
// restores a lost device, polls input, restarts repeating sounds and begins the scene.
// 1 to go on, 0 once for each close request (or while the device stays lost).
int32_t UpdateFrame();
