#pragma once
// 3D draws recorded and drawn later by worker threads, so that the caller goes on to its
// next draw at once: a terrain is hundreds of small draws, and waiting for each one would
// leave the workers idle between them and hold every thread to the slowest band of each.
//
// A draw is recorded with everything it needs taken out of the device (its set-up, its
// vertices processed, its triangles culled, clipped and binned by bands of rows), so later
// state changes do not touch it. Anything that could see or change the pixels or the
// memory a recorded draw uses waits for the recorded draws first (FinishQueuedDraws3D).
//
// The rows are dealt among more shares than threads; a thread takes a share at a time and
// draws it through every recorded draw in order, so each row sees the draws in the order
// they came and the pixels are those of a single thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gfx/pipeline3d/pipeline3d.h"

namespace gfx {

// A draw's vertices processed once each, the clip-space values kept for clipping.
struct CachedVertex {
    ClipVertex clip;
    uint32_t outCode;
    ScreenVertex screen;
};

// One recorded draw (or clear). Its storage is kept from one use to the next.
struct QueuedDraw3D {
    static constexpr int kMaxShares = 16;
    static constexpr int kMaxParts = 16;
    // The triangles of a run of the draw's primitives, set up apart from the other runs'
    // (by another thread for a large draw).
    struct Part {
        std::vector<ScreenVertex> extra;  // vertices made by clipping
        // Three per triangle: below the cache's size a cached vertex, from there on extra's.
        std::vector<uint32_t> corners;
        std::vector<uint32_t> bins[kMaxShares];  // each share's triangles, in draw order
    };
    Setup3D setup;
    std::vector<CachedVertex> cache;
    // The screen vertices of the cache again, side by side: the shares read only these, so
    // they fetch half the memory, and the cache itself stays with the thread that records.
    std::vector<ScreenVertex> screen;
    Part parts[kMaxParts];
    int partCount = 1;
    std::vector<StoreFill> fills;  // a clear's, made before the triangles
    std::atomic<int32_t> sharesLeft{0};

    const ScreenVertex& Corner(const Part& part, uint32_t i) const {
        return i < screen.size() ? screen[i] : part.extra[i - screen.size()];
    }
};

class DrawQueue3D {
public:
    // threads - 1 worker threads; the caller helps while it waits.
    explicit DrawQueue3D(int threads);
    ~DrawQueue3D();
    DrawQueue3D(const DrawQueue3D&) = delete;
    DrawQueue3D& operator=(const DrawQueue3D&) = delete;

    int Threads() const { return threads_; }
    int Shares() const { return shares_; }

    // The next draw to fill in (waiting for a free one if need be): Publish hands it over;
    // one not published is simply reused.
    QueuedDraw3D& Next();
    // Hands the draw from Next over; `written` and `read` are the stores it draws into and
    // samples.
    void Publish(const SurfaceStore* const* written, int writtenCount, const SurfaceStore* const* read, int readCount);
    // Whether a recorded draw still under way writes one of `read` or samples one of
    // `written`: a draw that does must wait for them.
    bool Conflicts(const SurfaceStore* const* written, int writtenCount, const SurfaceStore* const* read,
                   int readCount) const;
    // Returns when every recorded draw is drawn, helping meanwhile.
    void Finish();
    bool Idle() const;

    // Runs job(part) for each part from 0 to parts - 1 on whichever threads claim them
    // first, the caller among them; returns when all are done.
    template <class Job>
    void Split(int parts, Job&& job) {
        Call call{[](void* j, int part) { (*static_cast<Job*>(j))(part); }, &job};
        SplitCall(parts, call);
    }

private:
    struct Call {
        void (*fn)(void*, int);
        void* job;
    };
    static constexpr uint32_t kSlots = 256;
    void SplitCall(int parts, const Call& call);
    void Work(int index);
    // Draws some shares of what is recorded; false when there was nothing to take.
    bool DrawSome(int start);
    bool RunSplitParts();
    bool SplitPending() const;
    // Wakes the workers that sleep.
    void Wake();
    static constexpr uint32_t kTrianglesPerWake = 1024;
    uint32_t unwoken_ = 0;  // triangles recorded since the workers were last woken (caller's)

    int threads_;
    int shares_;
    std::vector<std::unique_ptr<QueuedDraw3D>> slots_;
    std::vector<std::thread> workers_;
    // Each worker's wait, so that a wake can keep a sleeping worker off the caller's
    // processor (WakePlacement), and the worker can undo it once up.
    struct alignas(64) WorkerWait {
        std::mutex mutex;
        bool waiting = false;  // from before it waits until it has undone a placement
        bool keptOff = false;
    };
    std::unique_ptr<WorkerWait[]> waits_;  // by worker index, from 1
    const WakePlacement placement_;
    const bool placeWakes_;  // a processor for each thread: a worker woken elsewhere starts at once
    std::atomic<bool> stopping_{false};
    std::atomic<uint32_t> wake_{0};       // bumped whenever there is new work
    std::atomic<uint32_t> published_{0};  // draws recorded so far
    std::atomic<uint32_t> finished_{0};   // of them drawn, all shares (always the oldest)
    // The draw that took the first slot: each time all are drawn, the next draw starts the
    // slots again, so a frame of a few draws keeps using the same few slots' memory.
    std::atomic<uint32_t> firstInSlots_{0};
    QueuedDraw3D& Slot(uint32_t draw) const {
        return *slots_[(draw - firstInSlots_.load(std::memory_order_relaxed)) % kSlots];
    }
    struct alignas(64) ShareState {
        std::atomic<uint32_t> next{0};  // the first recorded draw it has not drawn
        std::atomic<bool> taken{false};
    };
    ShareState share_[QueuedDraw3D::kMaxShares];
    // The stores the recorded draws write and sample, the caller's alone: emptied by the
    // first draw recorded once all are drawn.
    std::vector<const SurfaceStore*> written_, read_;
    // The split job under way.
    const Call* call_ = nullptr;
    std::atomic<int32_t> parts_{0};
    // The split's generation (high half) and its next unclaimed part (low half).
    std::atomic<uint64_t> ticket_{0};
    std::atomic<uint32_t> partsDone_{0};
};

}  // namespace gfx
