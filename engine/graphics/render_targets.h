#pragma once
// Images that can be drawn into: their render-target part, and switching the device's
// target between them and the screen. Used by the other image files of this subsystem.
#include <cstdint>

#include "engine/graphics/image_registry.h"

// Sets up the record's render-target part for its frame-0 texture; false if the texture
// could not be made even without render-target usage.
bool CreateRenderTarget(ImageRecord* image, uint32_t width, uint32_t height);
// Frees the render-target part, if any; the textures stay the image's.
void DestroyRenderTarget(ImageRecord* image);
// Brackets drawing into the image outside SetRenderTarget (closing and reopening the device
// scene); the end also copies the picture to the backup that outlives a lost device.
void BeginRenderTargetDrawing(ImageRecord* image);
void EndRenderTargetDrawing(ImageRecord* image);
