#pragma once
#include <cstdint>

// Design-grid coordinates to screen pixels: ScaleX/ScaleY from a 320 by 240 grid,
// ScaleX640/ScaleY640 from a 640 by 480 grid.
int32_t ScaleX(int32_t x);
int32_t ScaleY(int32_t y);
int32_t ScaleX640(int32_t x);
int32_t ScaleY640(int32_t y);
