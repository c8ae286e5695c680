#pragma once
// Mesa's llvmpipe (through OSMesa) in a process of its own, so that each one can run at a
// number of rasteriser threads of its own: llvmpipe reads LP_NUM_THREADS once, when its
// first context is made. The peer is forked before the benchmark program starts any
// thread; a benchmark then has it draw frame for frame beside the software device, and
// the peer times its own frames, so the pipe between them costs nothing in the figures.

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace benchsupport {

// What the peer draws: built in the peer process from the bytes the benchmark sends.
class PeerScene {
public:
    virtual ~PeerScene() = default;
    virtual void Frame() = 0;  // one whole frame, finished (glFinish)
};

// An OSMesa context of width x height 32-bit pixels with a 16-bit depth buffer, current.
class MesaContext {
public:
    MesaContext(uint32_t width, uint32_t height) : width_(width), height_(height), pixels_(size_t(width) * height) {
        context_ = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
        if (context_ &&
            !OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_BYTE, GLsizei(width), GLsizei(height))) {
            OSMesaDestroyContext(context_);
            context_ = nullptr;
        }
    }
    ~MesaContext() {
        if (context_) OSMesaDestroyContext(context_);
    }
    bool Ok() const { return context_ != nullptr; }
    // The picture top row first, as the software device keeps it (OpenGL's rows run bottom up).
    std::vector<uint32_t> Picture() const {
        std::vector<uint32_t> out(pixels_.size());
        for (uint32_t y = 0; y < height_; ++y)
            std::memcpy(&out[size_t(y) * width_], &pixels_[size_t(height_ - 1 - y) * width_], width_ * 4);
        return out;
    }

private:
    uint32_t width_, height_;
    std::vector<uint32_t> pixels_;
    OSMesaContext context_ = nullptr;
};

class LlvmpipePeer {
public:
    using MakeScene = std::function<std::unique_ptr<PeerScene>(const std::vector<uint8_t>& setup)>;
    using Picture = std::function<std::vector<uint32_t>(PeerScene&)>;

    // Forks the peer: llvmpipe with `threads` rasteriser threads, where 1 means none beside
    // the drawing thread (LP_NUM_THREADS=0), as the software device's one thread has none.
    LlvmpipePeer(int threads, MakeScene make, Picture picture = nullptr) : threads_(threads) {
        signal(SIGPIPE, SIG_IGN);  // a peer that died fails the benchmark, not the program
        int toPeer[2], fromPeer[2];
        if (pipe(toPeer) != 0) return;
        if (pipe(fromPeer) != 0) {
            close(toPeer[0]);
            close(toPeer[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(toPeer[1]);
            close(fromPeer[0]);
            setenv("LP_NUM_THREADS", std::to_string(threads > 1 ? threads : 0).c_str(), 1);
            setenv("GALLIUM_DRIVER", "llvmpipe", 1);
            Serve(toPeer[0], fromPeer[1], make, picture);
            _exit(0);
        }
        close(toPeer[0]);
        close(fromPeer[1]);
        if (pid_ < 0) {
            close(toPeer[1]);
            close(fromPeer[0]);
            return;
        }
        out_ = toPeer[1];
        in_ = fromPeer[0];
    }

    ~LlvmpipePeer() {
        if (out_ >= 0) {
            char quit = 'q';
            WriteAll(out_, &quit, 1);
            close(out_);
        }
        if (in_ >= 0) close(in_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

    LlvmpipePeer(const LlvmpipePeer&) = delete;
    LlvmpipePeer& operator=(const LlvmpipePeer&) = delete;

    int Threads() const { return threads_; }

    // Has the peer build its scene; false when it cannot (no OSMesa context).
    bool Start(const std::vector<uint8_t>& setup) {
        uint64_t size = setup.size();
        char command = 's';
        if (!WriteAll(out_, &command, 1) || !WriteAll(out_, &size, 8) || !WriteAll(out_, setup.data(), setup.size()))
            return false;
        char ok = 0;
        return ReadAll(in_, &ok, 1) && ok == 1;
    }

    // Seconds one frame took the peer; negative when it failed.
    double Frame() {
        char command = 'f';
        double seconds = -1;
        if (!WriteAll(out_, &command, 1) || !ReadAll(in_, &seconds, 8)) return -1;
        return seconds;
    }

    // The peer's last picture (empty when the peer has no picture function).
    std::vector<uint32_t> LastPicture() {
        char command = 'p';
        uint64_t count = 0;
        if (!WriteAll(out_, &command, 1) || !ReadAll(in_, &count, 8) || count > (uint64_t(1) << 28)) return {};
        std::vector<uint32_t> pixels(count);
        if (!ReadAll(in_, pixels.data(), count * 4)) return {};
        return pixels;
    }

private:
    static bool WriteAll(int fd, const void* data, size_t n) {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            ssize_t k = write(fd, p, n);
            if (k <= 0) return false;
            p += k;
            n -= size_t(k);
        }
        return true;
    }
    static bool ReadAll(int fd, void* data, size_t n) {
        char* p = static_cast<char*>(data);
        while (n > 0) {
            ssize_t k = read(fd, p, n);
            if (k <= 0) return false;
            p += k;
            n -= size_t(k);
        }
        return true;
    }

    static void Serve(int in, int out, const MakeScene& make, const Picture& picture) {
        std::unique_ptr<PeerScene> scene;
        for (char command; ReadAll(in, &command, 1) && command != 'q';) {
            if (command == 's') {
                uint64_t size = 0;
                if (!ReadAll(in, &size, 8) || size > (uint64_t(1) << 32)) return;
                std::vector<uint8_t> setup(size);
                if (!ReadAll(in, setup.data(), size)) return;
                scene = make(setup);
                char ok = scene ? 1 : 0;
                WriteAll(out, &ok, 1);
            } else if (command == 'f') {
                double seconds = -1;
                if (scene) {
                    auto start = std::chrono::steady_clock::now();
                    scene->Frame();
                    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                }
                WriteAll(out, &seconds, 8);
            } else if (command == 'p') {
                std::vector<uint32_t> pixels = scene && picture ? picture(*scene) : std::vector<uint32_t>{};
                uint64_t count = pixels.size();
                WriteAll(out, &count, 8);
                WriteAll(out, pixels.data(), pixels.size() * 4);
            }
        }
    }

    int threads_;
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
};

}  // namespace benchsupport
