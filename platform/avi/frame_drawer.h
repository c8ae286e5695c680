#pragma once
#include <cstdint>

struct AVFrame;
struct SwsContext;

namespace avi {

constexpr int32_t kFrameBufferSide = 256;

// Scales decoded frames into the AVI player's frame buffer: 256 x 256 pixels of 32 bits,
// bytes blue, green, red and alpha (255 unless the video carries its own), stored lowest
// row first.
class FrameDrawer {
public:
    FrameDrawer() = default;
    ~FrameDrawer();
    FrameDrawer(const FrameDrawer&) = delete;
    FrameDrawer& operator=(const FrameDrawer&) = delete;

    // The whole frame stretched over the buffer (kFrameBufferSide^2 words); false, with
    // the buffer untouched, when the frame's format cannot be converted.
    bool Draw(const AVFrame& frame, uint32_t* buffer);

private:
    SwsContext* scaler_ = nullptr;
};

}  // namespace avi
