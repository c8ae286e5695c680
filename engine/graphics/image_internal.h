#pragma once
// Shared by the image files of this subsystem; not part of the engine's API.
#include <cstdint>

#include "engine/graphics/image_registry.h"

// The record of a live image handle, or null for 0, the screen handles, handles past the
// list and freed slots.
ImageRecord* FindImage(uint32_t handle);
// The texture a draw or lock of `frame` uses, or null when the frame is out of range.
gfx::Texture* FrameTexture(const ImageRecord* image, int64_t frame);
bool IsScreenHandle(uint32_t handle);

// Takes the lowest free slot for the record; returns its handle.
uint32_t AddImage(ImageRecord* image);
void DestroyImage(ImageRecord* image);
// One textured quad from (left, top) to (right, bottom) in the current states.
void DrawTexturedQuad(gfx::Texture* texture, float left, float top, float right, float bottom, float u0, float v0,
                      float du, float dv, uint32_t colour);
// A new record with the common start values; the hot spot is set by FinishNewImage.
ImageRecord* NewImageRecord(uint32_t frameCount);
// Hot spot from the auto-centre flag, then the slot.
uint32_t FinishNewImage(ImageRecord* image);
// The surface behind a handle for reading (the screen copied to system memory, an image's
// current frame level 0); the caller releases it.
gfx::Surface* GetHandleSurface(uint32_t handle);
