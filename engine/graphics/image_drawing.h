#pragma once
#include <cstdint>

/// @file
/// Size, hot spot and colour of an image, and drawing images on the current render target:
/// one textured quad per call, in call order. Frames are 0-based and counted from the
/// image's first frame. A handle that names no image does nothing and reads as 0.

/// Sets the drawn size in pixels (the picture is stretched to it).
void SetImageSize(uint32_t handle, uint32_t width, uint32_t height);
/// Sets the drawn size to the picture's size times sx and sy (scales replace, not multiply).
void ScaleImage(uint32_t handle, float sx, float sy);
/// The drawn width in pixels, truncated.
int32_t GetImageWidth(uint32_t handle);
/// The drawn height in pixels, truncated.
int32_t GetImageHeight(uint32_t handle);
/// Sets the hot spot: the pixel of the image that lands on the position it is drawn at.
void SetImageHotSpot(uint32_t handle, int32_t x, int32_t y);
/// Puts the hot spot at the centre of the drawn size.
void CenterImageHotSpot(uint32_t handle);
/// The hot spot's x, truncated.
int32_t GetImageHotSpotX(uint32_t handle);
/// The hot spot's y, truncated.
int32_t GetImageHotSpotY(uint32_t handle);
/// Sets the colour the image is tinted with (its alpha kept).
void SetImageColor(uint32_t handle, uint8_t r, uint8_t g, uint8_t b);
/// Sets the image's alpha (the low byte of alpha; 255 opaque).
void SetImageAlpha(uint32_t handle, uint32_t alpha);

/// Draws the frame with its hot spot at (x, y), alpha-blended.
void DrawImage(uint32_t handle, int32_t x, int32_t y, int32_t frame);
/// Draws the frame with its hot spot at (x, y), without blending.
void DrawImageOpaque(uint32_t handle, int32_t x, int32_t y, int32_t frame);
/// Draws the part (sourceX, sourceY, width, height) of the frame at (x, y), alpha-blended.
void DrawImagePart(uint32_t handle, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t width,
                   int32_t height, int32_t frame);
/// Draws the part (sourceX, sourceY, width, height) of the frame at (x, y), without blending.
void DrawImagePartOpaque(uint32_t handle, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t width,
                         int32_t height, int32_t frame);
/// Covers the screen with copies of the frame, shifted by the offset, alpha-blended.
void TileImage(uint32_t handle, int32_t offsetX, int32_t offsetY, int32_t frame);
/// Covers the screen with copies of the frame, shifted by the offset, without blending.
void TileImageOpaque(uint32_t handle, int32_t offsetX, int32_t offsetY, int32_t frame);
/// Draws the frame at (x, y) rotated by the offset inside its own rectangle, for
/// scrolling backgrounds.
void DrawImageWrapped(uint32_t handle, int32_t x, int32_t y, int32_t offsetX, int32_t offsetY, int32_t frame);
