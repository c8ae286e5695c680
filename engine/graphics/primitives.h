#pragma once
#include <cstdint>

/// @file
/// Untextured primitives in the draw colour, blended by the current render states.
/// Coordinates are back-buffer pixels; without a device nothing is drawn.

/// Draws one pixel.
void DrawPoint(int32_t x, int32_t y);
/// Draws a line from (x1, y1) to (x2, y2).
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
/// Draws the box with corners (x, y) and (x + width - 1, y + height - 1): an outline through
/// both corners, or two triangles that the fill rule closes one pixel short on the right and
/// bottom.
void DrawRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t filled);
/// Draws the ellipse inscribed in the box at (x, y) of width x height, filled or as an outline.
void DrawEllipse(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t filled);
