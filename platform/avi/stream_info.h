#pragma once
#include <cstddef>
#include <cstdint>

namespace avi {

// What the AVI player learns of a video's first video stream.
struct StreamInfo {
    int32_t width = 0;  // the frame rectangle
    int32_t height = 0;
    uint32_t length = 0;    // frames in the stream
    uint32_t lengthMs = 0;  // the time of sample `length`: the whole stream, in milliseconds
};

// Every frame is scaled to this square: 32-bit pixels, bytes blue, green, red and alpha
// (255 unless the video carries its own), stored lowest row first.
constexpr int32_t kFrameBufferSide = 256;
constexpr size_t kFrameBufferBytes = size_t(kFrameBufferSide) * kFrameBufferSide * 4;

}  // namespace avi
