// The recorded 3D draws and the threads that draw them.

#include "platform/gfx/pipeline3d/draw_queue3d.h"

#include <algorithm>
#include <bit>
#include <mutex>

namespace gfx {

namespace {

// Every device's queue, for the waits of surfaces and textures, which know no device.
std::mutex gQueuesMutex;
std::vector<DrawQueue3D*> gQueues;
// Recorded draws not yet drawn, over all queues: nothing to wait for when none.
std::atomic<int64_t> gUnfinished{0};

bool Contains(const std::vector<const SurfaceStore*>& set, const SurfaceStore* const* stores, int count) {
    for (int i = 0; i < count; ++i)
        if (stores[i] && std::find(set.begin(), set.end(), stores[i]) != set.end()) return true;
    return false;
}

void AddAll(std::vector<const SurfaceStore*>& set, const SurfaceStore* const* stores, int count) {
    for (int i = 0; i < count; ++i)
        if (stores[i] && std::find(set.begin(), set.end(), stores[i]) == set.end()) set.push_back(stores[i]);
}

// A share reads the corners of its triangles scattered over the draw's vertices, often
// just written by another thread on another processor: those of the triangles a few
// ahead are asked for early, and their corner numbers earlier still, so that they have
// arrived when the rasteriser reaches them (a tenth less time drawing a terrain).
void Prefetch(const QueuedDraw3D& q, const QueuedDraw3D::Part& part, const std::vector<uint32_t>& bin, size_t k) {
    constexpr size_t kAhead = 4;
    const uint32_t* corners = part.corners.data();
    if (k + 2 * kAhead < bin.size()) __builtin_prefetch(corners + 3 * size_t(bin[k + 2 * kAhead]));
    if (k + kAhead >= bin.size()) return;
    const uint32_t* c = corners + 3 * size_t(bin[k + kAhead]);
    for (int j = 0; j < 3; ++j) {
        const char* v = reinterpret_cast<const char*>(&q.Corner(part, c[j]));
        __builtin_prefetch(v);
        __builtin_prefetch(v + sizeof(ScreenVertex) - 1);
    }
}

}  // namespace

DrawQueue3D::DrawQueue3D(int threads)
    : threads_(std::clamp(threads, 1, kMaxThreads3D)),
      // Several shares a thread, so that the threads even out at the end of a frame (with
      // four, the caller of a large draw waited a tenth of the frame for the last share); a
      // power of two, for RowShare::OfBand.
      shares_(std::min(QueuedDraw3D::kMaxShares, int(std::bit_ceil(unsigned(8 * threads_))))),
      waits_(new WorkerWait[size_t(threads_)]),
      placeWakes_(threads_ > 1 && threads_ <= placement_.Processors()) {
    slots_.reserve(kSlots);
    for (uint32_t i = 0; i < kSlots; ++i) slots_.push_back(std::make_unique<QueuedDraw3D>());
    {
        std::lock_guard<std::mutex> lock(gQueuesMutex);
        gQueues.push_back(this);
    }
    workers_.reserve(size_t(threads_ - 1));
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this, i] { Work(i); });
}

DrawQueue3D::~DrawQueue3D() {
    Finish();
    {
        std::lock_guard<std::mutex> lock(gQueuesMutex);
        gQueues.erase(std::find(gQueues.begin(), gQueues.end(), this));
    }
    stopping_.store(true, std::memory_order_relaxed);
    Wake();
    for (std::thread& t : workers_) t.join();
}

void DrawQueue3D::Wake() {
    unwoken_ = 0;
    if (placeWakes_ && !stopping_.load(std::memory_order_relaxed))
        for (int i = 1; i < threads_; ++i) {
            WorkerWait& w = waits_[i];
            std::lock_guard<std::mutex> lock(w.mutex);
            if (w.waiting && !w.keptOff) w.keptOff = placement_.KeepOffCaller(workers_[size_t(i - 1)]);
        }
    wake_.fetch_add(1, std::memory_order_release);
    WakeSleepers(wake_);
}

bool DrawQueue3D::Idle() const {
    return finished_.load(std::memory_order_acquire) == published_.load(std::memory_order_relaxed);
}

QueuedDraw3D& DrawQueue3D::Next() {
    const uint32_t next = published_.load(std::memory_order_relaxed);
    // The slot's draw before is drawn when the oldest draws are: the ring is never overrun.
    if (next - finished_.load(std::memory_order_acquire) >= kSlots) {
        if (unwoken_ > 0) Wake();
        while (next - finished_.load(std::memory_order_acquire) >= kSlots)
            if (!DrawSome(0)) {
                const uint32_t seen = finished_.load(std::memory_order_acquire);
                if (next - seen >= kSlots) AwaitValue(finished_, SpinBudget(threads_), [&] {
                        return finished_.load(std::memory_order_acquire) != seen;
                    });
            }
    }
    // Nobody reads the slots now: workers look at them only for draws not yet drawn.
    if (Idle()) firstInSlots_.store(next, std::memory_order_relaxed);
    QueuedDraw3D& q = Slot(next);
    // Only the parts of the slot's last use hold anything.
    for (int p = 0; p < q.partCount; ++p) {
        QueuedDraw3D::Part& part = q.parts[p];
        part.extra.clear();
        part.corners.clear();
        for (int s = 0; s < shares_; ++s) part.bins[s].clear();
    }
    q.partCount = 1;
    q.fills.clear();
    return q;
}

void DrawQueue3D::Publish(const SurfaceStore* const* written, int writtenCount, const SurfaceStore* const* read,
                          int readCount) {
    const uint32_t next = published_.load(std::memory_order_relaxed);
    if (Idle()) {
        written_.clear();
        read_.clear();
    }
    AddAll(written_, written, writtenCount);
    AddAll(read_, read, readCount);
    QueuedDraw3D& q = Slot(next);
    q.sharesLeft.store(shares_, std::memory_order_relaxed);
    uint32_t triangles = 0;
    for (int p = 0; p < q.partCount; ++p) triangles += uint32_t(q.parts[p].corners.size() / 3);
    gUnfinished.fetch_add(1, std::memory_order_relaxed);
    published_.store(next + 1, std::memory_order_release);
    // A worker still looking for work sees the draw without being woken. One asleep is
    // woken for a large draw or a few small ones: waking it for each small draw would cost
    // more than drawing it, where it would take the caller's processor. A clear starts a
    // frame: woken then, the workers are up by the time the frame's first draw is split.
    unwoken_ += std::max<uint32_t>(triangles, 1);
    if (unwoken_ >= kTrianglesPerWake || !q.fills.empty()) Wake();
}

bool DrawQueue3D::Conflicts(const SurfaceStore* const* written, int writtenCount, const SurfaceStore* const* read,
                            int readCount) const {
    if (Idle()) return false;
    return Contains(read_, written, writtenCount) || Contains(written_, read, readCount);
}

bool DrawQueue3D::DrawSome(int start) {
    bool drew = false;
    for (int i = 0; i < shares_; ++i) {
        const int s = (start + i) % shares_;
        ShareState& st = share_[s];
        for (;;) {
            if (st.next.load(std::memory_order_acquire) == published_.load(std::memory_order_acquire)) break;
            if (st.taken.exchange(true, std::memory_order_acquire)) break;
            const RowShare rows{s, shares_};
            uint32_t n = st.next.load(std::memory_order_relaxed);
            while (n != published_.load(std::memory_order_acquire)) {
                QueuedDraw3D& q = Slot(n);
                for (const StoreFill& f : q.fills)
                    for (int64_t y = rows.NextOwned(f.rect.top); y < f.rect.bottom; y = rows.NextOwned(y + 1))
                        FillPixels(f.store->Row(uint32_t(y)) + size_t(f.rect.left) * size_t(f.bytes),
                                   size_t(f.rect.right - f.rect.left), f.bytes, f.pixel);
                for (int p = 0; p < q.partCount; ++p) {
                    const QueuedDraw3D::Part& part = q.parts[p];
                    const uint32_t* corners = part.corners.data();
                    const std::vector<uint32_t>& bin = part.bins[s];
                    const size_t count = bin.size();
                    for (size_t k = 0; k < count; ++k) {
                        Prefetch(q, part, bin, k);
                        const uint32_t* c = corners + 3 * size_t(bin[k]);
                        RasteriseTriangle3D(q.setup, rows, q.Corner(part, c[0]), q.Corner(part, c[1]),
                                            q.Corner(part, c[2]));
                    }
                }
                FinishTriangles3D();
                st.next.store(++n, std::memory_order_release);
                // The last share of a draw finishes it; the draws before are finished by then.
                if (q.sharesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                    finished_.fetch_add(1, std::memory_order_acq_rel);
                    gUnfinished.fetch_sub(1, std::memory_order_release);
                    WakeSleepers(finished_);
                }
                drew = true;
                if (SplitPending()) break;
            }
            st.taken.store(false, std::memory_order_release);
            // A draw recorded while the share was being let go is taken up again.
            if (SplitPending()) return drew;
        }
    }
    return drew;
}

void DrawQueue3D::Finish() {
    if (unwoken_ > 0) Wake();
    for (;;) {
        const uint32_t target = published_.load(std::memory_order_relaxed);
        const uint32_t done = finished_.load(std::memory_order_acquire);
        if (done == target) break;
        if (DrawSome(0)) continue;
        // Every share left is in another thread's hands.
        AwaitValue(finished_, SpinBudget(threads_),
                   [&] { return finished_.load(std::memory_order_acquire) != done; });
    }
}

bool DrawQueue3D::SplitPending() const {
    const uint64_t ticket = ticket_.load(std::memory_order_acquire);
    // Only a hint: a split starting or ending may be seen late.
    return (ticket & 0xFFFFFFFFu) < uint64_t(parts_.load(std::memory_order_relaxed));
}

void DrawQueue3D::SplitCall(int parts, const Call& call) {
    if (threads_ == 1 || parts <= 1) {
        for (int part = 0; part < parts; ++part) call.fn(call.job, part);
        return;
    }
    // The split before is done: nobody reads these until the new ticket is out.
    call_ = &call;
    parts_.store(parts, std::memory_order_relaxed);
    partsDone_.store(0, std::memory_order_relaxed);
    const uint32_t generation = uint32_t(ticket_.load(std::memory_order_relaxed) >> 32) + 1;
    ticket_.store(uint64_t(generation) << 32, std::memory_order_release);
    Wake();
    RunSplitParts();
    AwaitValue(partsDone_, SpinBudget(threads_),
               [&] { return partsDone_.load(std::memory_order_acquire) == uint32_t(parts); });
}

bool DrawQueue3D::RunSplitParts() {
    bool ran = false;
    uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        const uint64_t part = ticket & 0xFFFFFFFFu;
        if (part >= uint64_t(parts_.load(std::memory_order_relaxed))) return ran;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        // Holding an unfinished part, the split and its call stay as they are.
        call_->fn(call_->job, int(part));
        ran = true;
        if (partsDone_.fetch_add(1, std::memory_order_acq_rel) + 1 == uint32_t(parts_.load(std::memory_order_relaxed)))
            WakeSleepers(partsDone_);
        ticket = ticket_.load(std::memory_order_acquire);
    }
}

void DrawQueue3D::Work(int index) {
    // Each thread starts at shares of its own, so that they seldom meet.
    const int start = index * shares_ / threads_;
    for (;;) {
        const uint32_t seen = wake_.load(std::memory_order_acquire);
        const uint32_t published = published_.load(std::memory_order_acquire);
        if (stopping_.load(std::memory_order_relaxed)) return;
        bool worked = RunSplitParts();
        worked = DrawSome(start) || worked;
        if (worked) continue;
        WorkerWait& w = waits_[index];
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            w.waiting = true;
        }
        AwaitValue(wake_, SpinBudget(threads_), [&] {
            return wake_.load(std::memory_order_acquire) != seen ||
                   published_.load(std::memory_order_acquire) != published;
        });
        std::lock_guard<std::mutex> lock(w.mutex);
        w.waiting = false;
        if (w.keptOff) placement_.Release();
        w.keptOff = false;
    }
}

bool RecordFills3D(Device::Impl& d, const StoreFill* fills, int count) {
    DrawQueue3D* queue = d.queue3D.get();
    // Without the threads, or with a store owing pixels (a back buffer after present, whose
    // owed rows are forgiven where it is cleared), the caller fills.
    if (!queue || queue->Threads() != Threads3D()) return false;
    std::vector<const SurfaceStore*> written;
    for (int i = 0; i < count; ++i) {
        if (fills[i].store->owed) return false;
        if (std::find(written.begin(), written.end(), fills[i].store) == written.end())
            written.push_back(fills[i].store);
    }
    // A texture cleared while a recorded draw samples it waits for the draw.
    if (queue->Conflicts(written.data(), int(written.size()), nullptr, 0)) queue->Finish();
    QueuedDraw3D& q = queue->Next();
    q.partCount = 0;
    q.fills.assign(fills, fills + count);
    for (int i = 0; i < count; ++i) ++fills[i].store->version;
    queue->Publish(written.data(), int(written.size()), nullptr, 0);
    return true;
}

void DrawQueue3DDeleter::operator()(DrawQueue3D* q) const { delete q; }

void FinishQueuedDraws3D() {
    if (gUnfinished.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> lock(gQueuesMutex);
    for (DrawQueue3D* q : gQueues) q->Finish();
}

namespace test {
void FinishDraws3D() { FinishQueuedDraws3D(); }
}  // namespace test

}  // namespace gfx
