#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// Image registry: loading, creating, copying and freeing images, and choosing the render
/// target. Handles count from 1; 0 is "no image". A file or memory block that cannot be
/// decoded gives 0 and takes no slot.

/// Loads a picture file (PNG, JPEG, BMP, DDS) as a one-frame image; 0 on failure.
uint32_t LoadImageFile(const String& name);
/// Decodes a picture file held in memory as a one-frame image; 0 on failure.
uint32_t LoadImageFromMemory(const void* data, uint32_t size);
/// Loads a picture file cut into frames of frameWidth x frameHeight, left to right and top
/// to bottom, keeping frameCount of them from firstFrame on; 0 on failure.
uint32_t LoadSpriteSheetFile(const String& name, uint32_t frameWidth, uint32_t frameHeight, int32_t firstFrame,
                             uint32_t frameCount);
/// The same from a picture file held in memory; 0 on failure.
uint32_t LoadSpriteSheetFromMemory(const void* data, uint32_t size, uint32_t frameWidth, uint32_t frameHeight,
                                   int32_t firstFrame, uint32_t frameCount);
/// A blank image of frameCount frames of width x height; 0 when it cannot be made.
uint32_t CreateImage(uint32_t width, uint32_t height, uint32_t frameCount);
/// A blank image that can be drawn into (see SetRenderTarget); 0 when it cannot be made.
uint32_t CreateRenderTargetImage(uint32_t width, uint32_t height);
/// A new image with the same settings and a copy of the pictures; 0 on failure.
uint32_t CopyImage(uint32_t handle);
/// Frees the image and its slot; nothing for a handle that names no image.
void FreeImage(uint32_t handle);
/// Loads the picture file into the existing image (or the back or front buffer) in place;
/// a file that cannot be read changes nothing.
void ReloadImage(uint32_t handle, const String& name);
/// Makes frame the image's current frame (the one pixel access works on); returns the handle.
uint32_t SetImageFrame(uint32_t handle, uint32_t frame);
/// With flag set, images loaded or created from now on get their hot spot at the centre.
void SetAutoCenterHotSpot(uint8_t flag);
/// The handle that names the back buffer (0xFFFFFFFF).
uint32_t GetBackBufferHandle();
/// The handle that names the front buffer (0xEFFFFFFF).
uint32_t GetFrontBufferHandle();
/// Draws into the render-target image from now on, or into the back buffer for its
/// handle; a handle that names no render target changes nothing.
void SetRenderTarget(uint32_t handle);
