#include "platform/avi/video_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/avi/decoder_protocol.h"
#include "platform/os/files.h"
#include "platform/os/last_error.h"
#include "platform/os/program_path.h"

namespace avi {

namespace {

std::string gDecoderProgram;  // "" = beside the running program
// Opening reads the container and probes the codec; a frame is one decode and scale. Far
// longer than either takes, short enough that a stuck decoder costs one pause, not the game.
int gOpenTimeoutMs = 5000;
int gFrameTimeoutMs = 2000;

std::string DecoderProgram() {
    if (!gDecoderProgram.empty()) return gDecoderProgram;
    std::string dir = os::ProgramDirectory();
    return dir.empty() ? "" : dir + kDecoderProgram;
}

// A memory file for the frame buffer that the decoder can write but neither shrink nor
// grow, so our mapping of it stays whole whatever the decoder does.
int MakeSharedFrameBuffer() {
    int fd = memfd_create("kestrix-avi-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    if (ftruncate(fd, off_t(kFrameBufferBytes)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

std::unique_ptr<VideoFile> VideoFile::Open(const std::string& path) {
    std::string existing = os::FindExistingPath(path);
    if (existing.empty()) {
        os::SetLastError("no such file: " + path);
        return nullptr;
    }
    std::string program = DecoderProgram();
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
        std::string why =
            "the video decoder program " + (program.empty() ? std::string(kDecoderProgram) : program) + " is missing";
        std::fprintf(stderr, "kestrix: cannot play %s: %s\n", path.c_str(), why.c_str());
        os::SetLastError(why);
        return nullptr;
    }
    int shared = MakeSharedFrameBuffer();
    if (shared < 0) {
        os::SetLastError(std::string("cannot make the shared frame buffer: ") + std::strerror(errno));
        return nullptr;
    }
    void* mapped = mmap(nullptr, kFrameBufferBytes, PROT_READ, MAP_SHARED, shared, 0);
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
        std::fprintf(stderr, "kestrix: cannot play %s: %s\n", path.c_str(), os::LastError().c_str());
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
    if (frames_) munmap(const_cast<uint32_t*>(frames_), kFrameBufferBytes);
}

const uint32_t* VideoFile::DecodeFrame(uint32_t n) {
    if (bufferFrame_ == int64_t(n)) return frames_;
    bufferFrame_ = -1;
    FrameRequest request;
    request.frame = n;
    DecoderReply reply;
    if (!decoder_->Send(&request, sizeof request) || !decoder_->Receive(&reply, sizeof reply, gFrameTimeoutMs))
        return nullptr;
    if (!reply.ok) {
        reply.reason[sizeof reply.reason - 1] = 0;
        os::SetLastError(reply.reason);
        return nullptr;
    }
    bufferFrame_ = n;
    return frames_;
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
