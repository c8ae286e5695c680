/*
 * Runs inside the decoder program: maps the shared two-slot buffer, opens the video and its
 * decoder, and sends one start reply carrying the stream's info. It then answers each frame
 * request with exactly one reply, in order. A failure before the start reply goes out as a refusal
 * carrying the text of os::LastError; after it, a bad request fails only its own reply.
 */
#include "platform/avi/ffmpeg/decoder_service.h"

#include <sys/mman.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/avi/decoder_protocol.h"
#include "platform/avi/ffmpeg/frame_decoder.h"
#include "platform/avi/ffmpeg/frame_drawer.h"
#include "platform/avi/ffmpeg/video_stream.h"
#include "platform/os/last_error.h"

namespace avi {

namespace {

bool Send(int socketFd, bool ok, const StreamInfo& info = {}) {
    DecoderReply reply;
    reply.ok = ok ? 1 : 0;
    reply.info = info;
    // The last byte keeps its zero from initialization, so a reason longer than 235 characters is
    // cut short but stays terminated.
    if (!ok) std::strncpy(reply.reason, os::LastError().c_str(), sizeof reply.reason - 1);
    // No signal if the game is gone: the send fails and the program ends.
    return send(socketFd, &reply, sizeof reply, MSG_NOSIGNAL) == ssize_t(sizeof reply);
}

// The next request; false when the game hung up or the socket broke.
bool Receive(int socketFd, FrameRequest* request) {
    for (;;) {
        // MSG_TRUNC gives the packet's real length, so a request of any other size ends the
        // service.
        ssize_t n = recv(socketFd, request, sizeof *request, MSG_TRUNC);
        if (n < 0 && errno == EINTR) continue;
        return n == ssize_t(sizeof *request);
    }
}

}  // namespace

int ServeVideo(const char* path, int socketFd, int frameFd) {
    void* shared = mmap(nullptr, kSharedFrameBytes, PROT_READ | PROT_WRITE, MAP_SHARED, frameFd, 0);
    if (shared == MAP_FAILED) {
        os::SetLastError(std::string("cannot map the shared frame buffer: ") + std::strerror(errno));
        Send(socketFd, false);
        return 1;
    }
    auto* buffer = static_cast<uint32_t*>(shared);
    std::unique_ptr<VideoStream> stream = VideoStream::Open(path);
    std::unique_ptr<FrameDecoder> decoder = stream ? FrameDecoder::Open(*stream) : nullptr;
    if (!decoder) {
        Send(socketFd, false);
        return 1;
    }
    if (!Send(socketFd, true, stream->Info())) return 1;
    FrameDrawer drawer;
    FrameRequest request;
    while (Receive(socketFd, &request)) {
        // Cleared so that a failing step's own reason survives, and only a silent failure gets the
        // generic reason below.
        os::ClearLastError();
        const uint32_t n = request.frame;
        bool ok = false;
        if (request.slot >= kFrameSlots) {
            os::SetLastError("no frame slot " + std::to_string(request.slot));
        } else {
            const AVFrame* frame = decoder->GetFrame(n);
            // Each slot is kFrameBufferBytes / 4 = 65536 words, so slot 1 starts 65536 words into
            // the mapping.
            ok = frame && drawer.Draw(*frame, buffer + size_t(request.slot) * (kFrameBufferBytes / 4));
        }
        if (!ok && os::LastError().empty()) os::SetLastError("frame " + std::to_string(n) + " cannot be decoded");
        if (!Send(socketFd, ok)) return 1;
    }
    return 0;
}

}  // namespace avi
