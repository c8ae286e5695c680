#pragma once
#include <cstdint>

#include "platform/avi/stream_info.h"

struct AVFrame;
struct SwsContext;

namespace avi {

// Scales decoded frames into the AVI player's frame buffer (kFrameBufferSide square).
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
