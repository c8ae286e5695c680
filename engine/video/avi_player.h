#pragma once
#include <cstdint>
#include <memory>

#include "engine/text/kx_string.h"
#include "engine/video/video_timing.h"
#include "platform/avi/video_file.h"

// An AVI video played into a 256 x 256 image: every frame is scaled to that size.
struct AviVideo {
    // The stream with its frame decoder, drawer and 256 x 256 frame buffer (lowest row
    // first, blue green red alpha), in the decoder program.
    std::unique_ptr<avi::VideoFile> stream;
    avi::StreamInfo streamInfo;
    int32_t width = 0, height = 0;
    uint32_t length = 0;  // frames
    uint32_t msPerFrame = 0;
    VideoTiming timing;
    String deleteName;  // the file to delete when the video is freed
    uint32_t image = 0;
};

// The video, or null (reason in os::LastError) when the file has no playable video
// stream, no frames, or a duration in milliseconds below its frame count.
AviVideo* OpenAviVideo(const String& fileName, bool deleteOnFree);
// Decodes frame n, scales it into the frame buffer and copies that into the image. A
// frame that cannot be decoded leaves the image as it was.
void ShowAviFrame(AviVideo& video, uint32_t n);
// Releases the decoder and the stream, deletes deleteName if set, frees the image.
void ReleaseAviVideo(AviVideo* video);
