#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// Pixels of an image (its current frame), a render-target image or the screen (back- or
/// front-buffer handle). Values in and out are 32-bit ARGB. Locked pixel coordinates
/// outside the locked picture are ignored (reads give 0), as are handles that name nothing.

/// Locks the picture for the locked-pixel operations below; nothing when it cannot be locked.
void LockImage(uint32_t handle);
/// Unlocks a picture LockImage locked.
void UnlockImage(uint32_t handle);
/// Writes one pixel of a locked picture.
void WriteLockedPixel(int32_t x, int32_t y, uint32_t argb, uint32_t handle);
/// Reads one pixel of a locked picture; 0 when it is not locked or (x, y) lies outside.
uint32_t ReadLockedPixel(int32_t x, int32_t y, uint32_t handle);
/// Copies one pixel between two locked pictures.
void CopyLockedPixel(int32_t sourceX, int32_t sourceY, uint32_t source, int32_t targetX, int32_t targetY,
                     uint32_t target);
/// Reads one pixel, locking and unlocking around it; 0 when it cannot be read.
uint32_t ReadPixel(int32_t x, int32_t y, uint32_t handle);
/// Makes the back buffer's pixel at (x, y) the draw colour.
void PickDrawColor(int32_t x, int32_t y);
/// Writes one pixel, locking and unlocking around it.
void PlotPixel(int32_t x, int32_t y, uint32_t argb, uint32_t target);
/// Copies one pixel between two pictures, locking and unlocking around it.
void CopyPixel(int32_t sourceX, int32_t sourceY, uint32_t source, int32_t targetX, int32_t targetY, uint32_t target);
/// Copies a rectangle of pixels between two pictures, at most as large as the smaller.
void CopyImageRect(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t targetX, int32_t targetY,
                   uint32_t source, uint32_t target);
/// Copies the back buffer's rectangle at (x, y) of the image's size into the image's frame.
void GrabImage(uint32_t handle, int32_t x, int32_t y, uint32_t frame);
/// Fills the image's frame from memory: rows back to back, 4 bytes per texel (ARGB words)
/// for 32-bit and 16-bit textures.
void CopyPixelsToImage(uint32_t handle, const void* data, uint32_t frame);
/// Saves the image's current frame (or the screen) to a file. The format comes from the
/// name: .bmp, .dds, .jpg or .png anywhere in it, in that order of precedence and in any
/// letter case; any other name, or a file that cannot be written, saves nothing.
void SaveImageToFile(uint32_t handle, const String& name);
/// Makes frame the image's current frame and saves it as SaveImageToFile does.
void SaveImage(uint32_t handle, const String& name, uint32_t frame);
