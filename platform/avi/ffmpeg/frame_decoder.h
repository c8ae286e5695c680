#pragma once
#include <cstdint>
#include <memory>

#include "platform/avi/ffmpeg/video_stream.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace avi {

// Decodes frame n of a video stream. Frames are decoded forward from the last one; going
// back, or forward past a key frame, seeks to the key frame at or before n first.
class FrameDecoder {
public:
    // A decoder for the stream's codec, in the codec's own output format. The stream must
    // outlive the decoder. Null when FFmpeg has no decoder for it.
    static std::unique_ptr<FrameDecoder> Open(VideoStream& stream);
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Frame n, counted from 0; valid until the next call. A frame the stream lacks gives
    // the nearest one decoded after it, or the last one when n lies past the end; null
    // when nothing can be decoded.
    const AVFrame* GetFrame(uint32_t n);

private:
    explicit FrameDecoder(VideoStream& stream) : stream_(stream) {}
    bool SeekTo(uint32_t n);
    bool DecodeUntil(uint32_t n);
    int64_t IndexOf(const AVFrame* frame);
    int64_t KeyFrameAtOrBefore(uint32_t n) const;

    VideoStream& stream_;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;    // the frame last handed out
    AVFrame* decoded_ = nullptr;  // receives the decoder's output
    AVPacket* packet_ = nullptr;
    bool haveFrame_ = false;
    int64_t frameIndex_ = -1;  // index of frame_
    int64_t nextIndex_ = 0;    // index the next output gets when it carries no time
    bool draining_ = false;    // the file is read to its end and the decoder flushed
};

}  // namespace avi
