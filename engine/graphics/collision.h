#pragma once
#include <cstdint>

// Rectangle and image overlap tests, and the pixel-exact collision of two image frames.
uint8_t CheckRectsOverlap(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                          int32_t h2);
uint8_t CheckImagesOverlap(uint32_t h1, int32_t x1, int32_t y1, uint32_t h2, int32_t x2, int32_t y2);
uint8_t CheckImageRectOverlap(uint32_t handle, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t rw, int32_t rh);
uint8_t CheckImagesCollide(uint32_t h1, int32_t x1, int32_t y1, int32_t frame1, uint32_t h2, int32_t x2, int32_t y2,
                           int32_t frame2);
