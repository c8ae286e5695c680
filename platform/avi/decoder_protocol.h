#pragma once
// What the game and the AVI decoder program say to each other. The game starts the program
// with a socket (sequenced packets, one message each) and the shared frame buffer on fixed
// descriptors and the video's path as its one argument. The program opens the video, answers
// with a DecoderReply, then answers every FrameRequest with one, the frame drawn into the
// request's slot of the shared buffer when `ok` is set. The buffer holds two frames, so that
// the game can ask for the next frame while it still shows one. It ends when the game closes
// its end of the socket.
#include <cstdint>

#include "platform/avi/stream_info.h"

namespace avi {

constexpr const char* kDecoderProgram = "kestrix-avi-decoder";
constexpr int kDecoderSocketFd = 3;
constexpr int kDecoderFrameFd = 4;  // kSharedFrameBytes, sealed against resizing
constexpr uint32_t kFrameSlots = 2;
constexpr size_t kSharedFrameBytes = kFrameSlots * kFrameBufferBytes;

struct FrameRequest {
    uint32_t frame = 0;
    uint32_t slot = 0;  // below kFrameSlots
};

struct DecoderReply {
    uint32_t ok = 0;
    StreamInfo info;        // in the answer to the start
    char reason[236] = {};  // why not, zero-terminated
};

}  // namespace avi
