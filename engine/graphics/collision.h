#pragma once
#include <cstdint>

/// @file
/// Rectangle and image overlap tests, and the pixel-exact collision of two image frames.
/// Each returns 1 for a hit and 0 otherwise (also for a handle that names no image).

/// Whether the rectangles (x1, y1, w1, h1) and (x2, y2, w2, h2) overlap; touching edges count.
uint8_t CheckRectsOverlap(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                          int32_t h2);
/// Whether the drawn rectangles of two images at those positions (less their hot spots) overlap.
uint8_t CheckImagesOverlap(uint32_t h1, int32_t x1, int32_t y1, uint32_t h2, int32_t x2, int32_t y2);
/// Whether the image's drawn rectangle at (x, y) overlaps the rectangle (rx, ry, rw, rh).
uint8_t CheckImageRectOverlap(uint32_t handle, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t rw, int32_t rh);
/// Whether two image frames at those positions have a non-transparent pixel in the same place.
uint8_t CheckImagesCollide(uint32_t h1, int32_t x1, int32_t y1, int32_t frame1, uint32_t h2, int32_t x2, int32_t y2,
                           int32_t frame2);
