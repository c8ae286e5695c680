/*
 * Stretches a decoded frame of any size and pixel format into the 256-pixel square BGRA buffer
 * with swscale. One scaler context is kept and reused by later frames.
 */
#include "platform/avi/ffmpeg/frame_drawer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/os/last_error.h"

namespace avi {

FrameDrawer::~FrameDrawer() { sws_freeContext(scaler_); }

bool FrameDrawer::Draw(const AVFrame& frame, uint32_t* buffer) {
    if (frame.width <= 0 || frame.height <= 0 || frame.format < 0) {
        os::SetLastError("decoded video frame has no picture");
        return false;
    }
    AVPixelFormat format = AVPixelFormat(frame.format);
    // The context is reused while the frame's size and format stay the same; a change builds a new
    // one.
    scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, format, kFrameBufferSide, kFrameBufferSide,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) {
        const char* name = av_get_pix_fmt_name(format);
        os::SetLastError(std::string("cannot scale video frames of format ") + (name ? name : "unknown"));
        return false;
    }
    // Lowest row first: start at the buffer's last row and step backwards.
    constexpr int kPitch = kFrameBufferSide * 4;
    // The first plane points at row 255, byte 261120, and each output row steps back 1024 bytes,
    // so the frame's top row lands last in the buffer.
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(buffer) + size_t(kFrameBufferSide - 1) * kPitch, nullptr, nullptr,
                          nullptr};
    int pitches[4] = {-kPitch, 0, 0, 0};
    int rows = sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, pitches);
    if (rows <= 0) {
        os::SetLastError("video frame scaling failed");
        return false;
    }
    return true;
}

}  // namespace avi
