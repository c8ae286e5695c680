#include "platform/avi/video_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/avi/decoder_location.h"
#include "platform/avi/decoder_protocol.h"
#include "platform/os/files.h"
#include "platform/os/last_error.h"
#include "platform/os/program_path.h"

namespace avi {

namespace {

std::string gDecoderProgram;  // "" = found where an install or a build puts it
// Opening reads the container and probes the codec; a frame is one decode and scale. Far
// longer than either takes, short enough that a stuck decoder costs one pause, not the game.
int gOpenTimeoutMs = 5000;
int gFrameTimeoutMs = 2000;

std::string DecoderProgram() {
    if (!gDecoderProgram.empty()) return gDecoderProgram;
    return FindDecoderProgram(os::ProgramDirectory());
}

// A memory file for the frame buffer that the decoder can write but neither shrink nor
// grow, so our mapping of it stays whole whatever the decoder does.
int MakeSharedFrameBuffer() {
    int fd = memfd_create("kestrix-avi-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    if (ftruncate(fd, off_t(kSharedFrameBytes)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

std::unique_ptr<VideoFile> VideoFile::Open(const std::string& path, OpenFault* fault) {
    OpenFault ignored;
    if (!fault) fault = &ignored;
    *fault = OpenFault::kFile;
    std::string existing = os::FindExistingPath(path);
    if (existing.empty()) {
        os::SetLastError("no such file: " + path);
        return nullptr;
    }
    std::string program = DecoderProgram();
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
        std::string why =
            "the video decoder program " + (program.empty() ? std::string(kDecoderProgram) : program) + " is missing";
        os::SetLastError(why);
        *fault = OpenFault::kDecoder;
        return nullptr;
    }
    int shared = MakeSharedFrameBuffer();
    if (shared < 0) {
        os::SetLastError(std::string("cannot make the shared frame buffer: ") + std::strerror(errno));
        return nullptr;
    }
    void* mapped = mmap(nullptr, kSharedFrameBytes, PROT_READ, MAP_SHARED, shared, 0);
    if (mapped == MAP_FAILED) {
        os::SetLastError(std::string("cannot map the shared frame buffer: ") + std::strerror(errno));
        close(shared);
        return nullptr;
    }
    std::unique_ptr<VideoFile> v(new VideoFile());
    v->frames_ = static_cast<const uint32_t*>(mapped);
    v->decoder_ = DecoderProcess::Start(program, existing, kDecoderSocketFd, shared, kDecoderFrameFd);
    close(shared);
    if (!v->decoder_) {
        *fault = OpenFault::kDecoder;
        return nullptr;
    }
    DecoderReply reply;
    if (!v->decoder_->Receive(&reply, sizeof reply, gOpenTimeoutMs)) return nullptr;
    if (!reply.ok) {
        reply.reason[sizeof reply.reason - 1] = 0;
        os::SetLastError(reply.reason[0] ? reply.reason : "the video decoder refused " + path);
        return nullptr;
    }
    v->info_ = reply.info;
    return v;
}

VideoFile::~VideoFile() {
    decoder_.reset();
    if (frames_) munmap(const_cast<uint32_t*>(frames_), kSharedFrameBytes);
}

bool VideoFile::Ask(uint32_t n, uint32_t slot) {
    FrameRequest request;
    request.frame = n;
    request.slot = slot;
    slotFrame_[slot] = -1;  // being drawn over
    return decoder_->Send(&request, sizeof request);
}

bool VideoFile::Answered(uint32_t n, uint32_t slot) {
    DecoderReply reply;
    if (!decoder_->Receive(&reply, sizeof reply, gFrameTimeoutMs)) return false;
    if (!reply.ok) {
        reply.reason[sizeof reply.reason - 1] = 0;
        os::SetLastError(reply.reason);
        return false;
    }
    slotFrame_[slot] = n;
    return true;
}

const uint32_t* VideoFile::DecodeFrame(uint32_t n) {
    const uint32_t free = 1 - shown_;
    if (slotFrame_[shown_] != int64_t(n)) {
        // The frame asked for ahead is taken first, wanted or not: answers come in order.
        if (askedAhead_) {
            askedAhead_ = false;
            if (!Answered(aheadFrame_, free) && !decoder_->Running()) return nullptr;
        }
        if (slotFrame_[free] != int64_t(n) && !(Ask(n, free) && Answered(n, free))) return nullptr;
        shown_ = free;
    }
    // The next frame is drawn into the other slot while this one is shown.
    if (!askedAhead_ && n + 1 < info_.length && slotFrame_[1 - shown_] != int64_t(n) + 1 && Ask(n + 1, 1 - shown_)) {
        askedAhead_ = true;
        aheadFrame_ = n + 1;
    }
    return frames_ + size_t(shown_) * (kFrameBufferBytes / 4);
}

namespace test {

void SetDecoderProgram(const std::string& path) { gDecoderProgram = path; }

void SetDecoderTimeouts(int openMs, int frameMs) {
    gOpenTimeoutMs = openMs;
    gFrameTimeoutMs = frameMs;
}

pid_t DecoderPid(const VideoFile& video) { return video.decoder_ ? video.decoder_->Pid() : -1; }

}  // namespace test

}  // namespace avi
