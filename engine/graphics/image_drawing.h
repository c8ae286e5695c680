#pragma once
#include <cstdint>

// Size, hot spot and colour of an image.
void SetImageSize(uint32_t handle, uint32_t width, uint32_t height);
void ScaleImage(uint32_t handle, float sx, float sy);
int32_t GetImageWidth(uint32_t handle);
int32_t GetImageHeight(uint32_t handle);
void SetImageHotSpot(uint32_t handle, int32_t x, int32_t y);
void CenterImageHotSpot(uint32_t handle);
int32_t GetImageHotSpotX(uint32_t handle);
int32_t GetImageHotSpotY(uint32_t handle);
void SetImageColor(uint32_t handle, uint8_t r, uint8_t g, uint8_t b);
void SetImageAlpha(uint32_t handle, uint32_t alpha);

// Drawing on the current render target: one textured quad per call, in call order.
// Frames are 0-based and counted from the image's first frame.
void DrawImage(uint32_t handle, int32_t x, int32_t y, int32_t frame);
void DrawImageOpaque(uint32_t handle, int32_t x, int32_t y, int32_t frame);
void DrawImagePart(uint32_t handle, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t width,
                   int32_t height, int32_t frame);
void DrawImagePartOpaque(uint32_t handle, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t width,
                         int32_t height, int32_t frame);
void TileImage(uint32_t handle, int32_t offsetX, int32_t offsetY, int32_t frame);
void TileImageOpaque(uint32_t handle, int32_t offsetX, int32_t offsetY, int32_t frame);
// The picture rotated by the offset inside its own rectangle, for scrolling backgrounds.
void DrawImageWrapped(uint32_t handle, int32_t x, int32_t y, int32_t offsetX, int32_t offsetY, int32_t frame);
