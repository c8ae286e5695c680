#pragma once
// How the rows of a 3D draw are shared among threads, how many threads there are, and how
// they wait for work (the threads themselves: draw_queue3d.h).

#include <emmintrin.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace gfx {

// The rows one share of a draw rasterises: bands of kBandRows rows dealt round the shares
// in turn. Each share draws the triangles on its bands in the order of the draw, so the
// pixels of its rows are drawn in the order a single thread draws them.
struct RowShare {
    static constexpr int kBandShift = 4;
    static constexpr int64_t kBandRows = int64_t(1) << kBandShift;
    int share = 0, shares = 1;

    // The share a band belongs to. The queue deals a power of two of shares, so that this
    // is a mask rather than a division for each band of each triangle.
    static int64_t OfBand(int64_t band, int shares) {
        return (shares & (shares - 1)) == 0 ? band & (shares - 1) : band % shares;
    }

    bool All() const { return shares == 1; }
    bool Owns(int64_t y) const { return shares == 1 || OfBand(y >> kBandShift, shares) == share; }
    // The first row at or below y that the share owns.
    int64_t NextOwned(int64_t y) const {
        if (shares == 1) return y;
        const int64_t band = y >> kBandShift;
        int64_t ahead = share - OfBand(band, shares);
        if (ahead < 0) ahead += shares;
        return ahead == 0 ? y : (band + ahead) << kBandShift;
    }
};

constexpr int kMaxThreads3D = 64;

// Threads a 3D draw is shared among: KESTRIX_THREADS when it names a number from 1 on, the
// processors the process may run on otherwise. Read once; tests may override it.
int Threads3D();
// The first draw of at least this many primitives starts the threads (tests may lower it);
// smaller ones before it are drawn on the calling thread alone.
uint32_t MinSharedPrimitives3D();

// How long a waiting thread of `threads` spins before it sleeps: none when there are more
// threads than processors, as a spinning thread would then hold up one with work.
std::chrono::nanoseconds SpinBudget(int threads);

// Sleeps while the 32-bit `value` holds `seen` (or until woken), and wakes those that
// sleep on one. A futex of its own: std::atomic::wait of the C++ library used here wakes up
// to milliseconds late, longer than a draw.
void SleepWhile(const std::atomic<uint32_t>& value, uint32_t seen);
void WakeSleepers(std::atomic<uint32_t>& value);

// Waits until `ready()`; `value` is the atomic whose change makes it so, and whoever
// changes it wakes its sleepers. Draws come in quick succession within a frame, so a
// waiting thread spins a little before it sleeps: handing over the next draw then costs
// no system call.
template <class Ready>
void AwaitValue(std::atomic<uint32_t>& value, std::chrono::nanoseconds budget, Ready ready) {
    if (ready()) return;
    if (budget.count() > 0) {
        const auto until = std::chrono::steady_clock::now() + budget;
        for (int round = 1;; ++round) {
            for (int i = 0; i < 32; ++i) {
                _mm_pause();
                if (ready()) return;
            }
            if (std::chrono::steady_clock::now() >= until) break;
            // On a busy machine the thread with the work may be waiting for this processor.
            if (round % 4 == 0) std::this_thread::yield();
        }
    }
    for (;;) {
        const uint32_t seen = value.load(std::memory_order_acquire);
        if (ready()) return;
        SleepWhile(value, seen);
    }
}

// Where a sleeping worker may wake. Where the processors report no cache they share (as
// virtual machines often do), the kernel wakes a thread on the processor it last ran on
// even when the waker runs there now; the woken worker then waits behind the waker until
// the next balancing tick (up to 4 ms here) while another processor idles. Before waking
// it, the waker keeps it off its own processor; the worker, once up, may run anywhere the
// process may again.
class WakePlacement {
public:
    // The processors the process may run on now.
    WakePlacement();
    int Processors() const { return count_; }
    // Keeps `thread` off the calling thread's processor until Release; false when there is
    // nowhere else for it to go.
    bool KeepOffCaller(std::thread& thread) const;
    // Lets the calling thread run again on every processor the process could when the
    // placement was made.
    void Release() const;

private:
    cpu_set_t allowed_;
    int count_ = 0;
};

namespace test {
// The processors `thread` may run on, as a sorted list.
std::vector<int> ProcessorsOf(std::thread& thread);
// 3D draws on `threads` threads from the next draw on, those of at least `minPrimitives`
// primitives shared among them (0: as many as usual); threads 0: as Threads3D says.
void SetThreads3D(int threads, uint32_t minPrimitives = 0);
// Returns when the 3D draws made so far are drawn, as a present or a read of the target
// would wait for them: a benchmark's frame ends with it.
void FinishDraws3D();
}  // namespace test

}  // namespace gfx
