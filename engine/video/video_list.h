#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// Videos played into images: AVI files and animated GIFs. A video is known by the handle of
/// the image that receives its frames; that image holds the picture lowest row first, so
/// DrawVideo draws it mirrored back upright.

/// Opens a video: a GIF when the file starts with "GIF", an AVI otherwise. With
/// deleteOnFree the file is deleted when the video is freed. Returns the image handle, or
/// 0 when the file is neither (nothing is registered then).
uint32_t LoadVideo(const String& fileName, bool deleteOnFree);
/// Puts the frame due into the image. False once the end was passed (the video then starts
/// over at frame 0) and for a handle that is no video.
bool UpdateVideo(uint32_t handle);
/// Draws the image (any image) opaque at (x, y) less its hot spot, mirrored vertically.
void DrawVideo(uint32_t handle, int32_t x, int32_t y);
/// The frame due; 0 for no video.
uint32_t GetVideoFrame(uint32_t handle);
/// Frees the video and its image; nothing for a handle that is no video.
void FreeVideo(uint32_t handle);
/// Frees every video (engine shutdown).
void FreeAllVideos();
