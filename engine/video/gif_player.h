#pragma once
#include <cstdint>
#include <memory>

#include "engine/text/kx_string.h"
#include "engine/video/gif_animation.h"
#include "engine/video/video_timing.h"

// An animated GIF played into an image of its logical screen's size; all frames were
// decoded at load, so showing one is a copy.
struct GifVideo {
    std::unique_ptr<GifAnimation> decoder;
    String deleteName;
    int32_t width = 0, height = 0;
    int32_t frameCount = 0;
    uint32_t msPerFrame = 200;  // replaced by 10 x the delay of each frame shown that has one
    VideoTiming timing;
    uint32_t image = 0;
};

// The video, or null when the file is no readable GIF with at least one image, or no
// image of its size can be made.
GifVideo* OpenGifVideo(const String& fileName, bool deleteOnFree);
// Shows frame n, or frame 0 when frame n has no delay (msPerFrame then stays).
void ShowGifFrame(GifVideo& video, uint32_t n);
void ReleaseGifVideo(GifVideo* video);
