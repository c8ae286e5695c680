#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

// Pixels of an image (its current frame), a render-target image or the screen (back- or
// front-buffer handle). Values in and out are 32-bit ARGB. Locked pixel coordinates
// outside the locked picture are ignored (reads give 0).
void LockImage(uint32_t handle);
void UnlockImage(uint32_t handle);
void WriteLockedPixel(int32_t x, int32_t y, uint32_t argb, uint32_t handle);
uint32_t ReadLockedPixel(int32_t x, int32_t y, uint32_t handle);
void CopyLockedPixel(int32_t sourceX, int32_t sourceY, uint32_t source, int32_t targetX, int32_t targetY,
                     uint32_t target);
uint32_t ReadPixel(int32_t x, int32_t y, uint32_t handle);
void PickDrawColor(int32_t x, int32_t y);
void PlotPixel(int32_t x, int32_t y, uint32_t argb, uint32_t target);
void CopyPixel(int32_t sourceX, int32_t sourceY, uint32_t source, int32_t targetX, int32_t targetY, uint32_t target);
void CopyImageRect(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t targetX, int32_t targetY,
                   uint32_t source, uint32_t target);
void GrabImage(uint32_t handle, int32_t x, int32_t y, uint32_t frame);
// Rows back to back: 4 bytes per texel (ARGB words) for 32-bit and 16-bit textures.
void CopyPixelsToImage(uint32_t handle, const void* data, uint32_t frame);
// The format comes from the name: .bmp, .dds, .jpg or .png anywhere in it, in that order
// of precedence and in any letter case; any other name saves nothing.
void SaveImageToFile(uint32_t handle, const String& name);
void SaveImage(uint32_t handle, const String& name, uint32_t frame);
