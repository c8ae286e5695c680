#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/avi/decoder_process.h"
#include "platform/avi/decoder_protocol.h"
#include "platform/avi/stream_info.h"

// The video-file service under the engine's AVI player: the first video stream of an AVI
// file, its size and timing, and frame n scaled into the 256 x 256 frame buffer. The
// decoding runs in the decoder program, beside the game's executable or under libexec/
// (FFmpeg stays out of the game's memory, and a damaged file can only end that program);
// the frame buffer is shared memory both map. Failures leave their reason in os::LastError.
namespace avi {

class VideoFile;
namespace test {
pid_t DecoderPid(const VideoFile& video);
}

class VideoFile {
public:
    // Why Open gave null: this file, or the decoder program, without which no video plays
    // (worth a warning from the caller).
    enum class OpenFault { kFile, kDecoder };

    // The video at `path` (letter case as the platform's file opening matches it); null
    // when the file is no playable AVI, or the decoder program cannot be found or started,
    // with the reason in os::LastError and, when asked, which of the two in `fault`.
    static std::unique_ptr<VideoFile> Open(const std::string& path, OpenFault* fault = nullptr);
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    const StreamInfo& Info() const { return info_; }
    // Frame n, counted from 0, in the frame buffer (kFrameBufferSide^2 pixels, lowest row
    // first), valid until the next call. A frame the stream lacks gives the nearest one
    // decoded after it, or the last one past the end. Null when it cannot be decoded; once
    // the decoder has failed to answer, every later frame is null at once. The frame asked
    // for last, asked for again (a video shown for several game frames), is still in the
    // buffer and costs no answer from the decoder; the frame after it is decoded ahead,
    // while the game does other things.
    const uint32_t* DecodeFrame(uint32_t n);

private:
    VideoFile() = default;
    bool Ask(uint32_t n, uint32_t slot);       // false when the decoder is gone
    bool Answered(uint32_t n, uint32_t slot);  // waits for the answer to the oldest question

    std::unique_ptr<DecoderProcess> decoder_;
    const uint32_t* frames_ = nullptr;  // the shared frame buffer, read only here
    int64_t slotFrame_[kFrameSlots] = {-1, -1};  // the frame each slot holds, -1 for none
    uint32_t shown_ = 0;                         // the slot DecodeFrame gave last
    bool askedAhead_ = false;                    // a frame asked for ahead, not yet answered
    uint32_t aheadFrame_ = 0;
    StreamInfo info_;

    friend pid_t test::DecoderPid(const VideoFile& video);
};

namespace test {
// The decoder program to start; "" for the one FindDecoderProgram finds.
void SetDecoderProgram(const std::string& path);
// How long opening a video and decoding one frame may take before the decoder is stopped.
void SetDecoderTimeouts(int openMs, int frameMs);
// The decoder's process id, -1 once it has stopped.
pid_t DecoderPid(const VideoFile& video);
}  // namespace test

}  // namespace avi
