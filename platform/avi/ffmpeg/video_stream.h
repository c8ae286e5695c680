#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/avi/stream_info.h"

struct AVFormatContext;
struct AVStream;

// The video-file service under the engine's AVI player, on FFmpeg: the first video stream
// of an AVI file, its frame size and its timing. It runs in the decoder program, not in the
// game: FFmpeg and what it pulls in stay out of the game's memory. Failures leave their reason in
// os::LastError.
namespace avi {

class VideoStream {
public:
    // The first video stream of the AVI file at `path` (letter case as the platform's file
    // opening matches it); null when the file is no readable AVI or holds no video stream.
    // Only the AVI container is read and only from the file itself, whatever the bytes claim.
    static std::unique_ptr<VideoStream> Open(const std::string& path);
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    const StreamInfo& Info() const { return info_; }
    // Milliseconds from the stream's start to sample n, rounded to the nearest, at most
    // 2^32 - 1.
    uint32_t SampleToTime(uint32_t sample) const;

    // For the frame decoder.
    AVFormatContext* Format() const { return format_; }
    AVStream* Stream() const { return stream_; }
    int32_t StreamIndex() const { return index_; }

private:
    VideoStream() = default;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    int32_t index_ = -1;
    StreamInfo info_;
};

}  // namespace avi
