#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

// Image registry: loading, creating, copying and freeing images, and choosing the render
// target. Handles count from 1; 0 is "no image". A file or memory block that cannot be
// decoded gives 0 and takes no slot.
uint32_t LoadImageFile(const String& name);
uint32_t LoadImageFromMemory(const void* data, uint32_t size);
uint32_t LoadSpriteSheetFile(const String& name, uint32_t frameWidth, uint32_t frameHeight, int32_t firstFrame,
                             uint32_t frameCount);
uint32_t LoadSpriteSheetFromMemory(const void* data, uint32_t size, uint32_t frameWidth, uint32_t frameHeight,
                                   int32_t firstFrame, uint32_t frameCount);
uint32_t CreateImage(uint32_t width, uint32_t height, uint32_t frameCount);
uint32_t CreateRenderTargetImage(uint32_t width, uint32_t height);
uint32_t CopyImage(uint32_t handle);
void FreeImage(uint32_t handle);
void ReloadImage(uint32_t handle, const String& name);
uint32_t SetImageFrame(uint32_t handle, uint32_t frame);
void SetAutoCenterHotSpot(uint8_t flag);
uint32_t GetBackBufferHandle();
uint32_t GetFrontBufferHandle();
void SetRenderTarget(uint32_t handle);
