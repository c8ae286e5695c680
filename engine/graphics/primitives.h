#pragma once
#include <cstdint>

// Untextured primitives in the draw colour, blended by the current render states.
// Coordinates are back-buffer pixels.
void DrawPoint(int32_t x, int32_t y);
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The box with corners (x, y) and (x + width - 1, y + height - 1): an outline through both
// corners, or two triangles that the fill rule closes one pixel short on the right and bottom.
void DrawRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t filled);
// The ellipse inscribed in the box at (x, y) of width x height, filled or as an outline.
void DrawEllipse(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t filled);
