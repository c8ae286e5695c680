// The worker threads of the 3D path. Draws come in quick succession within a frame (a
// terrain is hundreds of patches), so a thread waiting for work spins a little before it
// sleeps on the futex behind std::atomic::wait: handing over the next draw then costs no
// system call.

#include "platform/gfx/pipeline3d/workers3d.h"

#include <emmintrin.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace gfx {

namespace {

std::atomic<int> gThreadsOverride{0};
// Handing a draw out costs some microseconds, more than sharing a few primitives saves;
// a terrain patch is about 540.
constexpr uint32_t kMinSharedPrimitives = 256;
std::atomic<uint32_t> gMinSharedOverride{0};

int ProcessorsAllowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

int ThreadsFromEnvironment() {
    const char* text = std::getenv("KESTRIX_THREADS");
    if (text && *text) {
        char* end = nullptr;
        long n = std::strtol(text, &end, 10);
        if (*end == '\0' && n >= 1) return int(std::min<long>(n, kMaxThreads3D));
    }
    return std::min(ProcessorsAllowed(), kMaxThreads3D);
}

// How long a waiting thread spins before it sleeps: none when there are more threads than
// processors, as a spinning thread would then hold up one with work.
std::chrono::nanoseconds SpinBudget(int threads) {
    static const int processors = ProcessorsAllowed();
    return threads <= processors ? std::chrono::microseconds(40) : std::chrono::nanoseconds(0);
}

// Waits until `ready()`; `value` is the atomic whose change makes it so.
template <class T, class Ready>
void Await(std::atomic<T>& value, std::chrono::nanoseconds budget, Ready ready) {
    if (ready()) return;
    if (budget.count() > 0) {
        const auto until = std::chrono::steady_clock::now() + budget;
        do {
            for (int i = 0; i < 32; ++i) {
                _mm_pause();
                if (ready()) return;
            }
        } while (std::chrono::steady_clock::now() < until);
    }
    for (;;) {
        T seen = value.load(std::memory_order_acquire);
        if (ready()) return;
        value.wait(seen, std::memory_order_acquire);
    }
}

}  // namespace

int Threads3D() {
    static const int fromEnvironment = ThreadsFromEnvironment();
    int override = gThreadsOverride.load(std::memory_order_relaxed);
    return override > 0 ? override : fromEnvironment;
}

uint32_t MinSharedPrimitives3D() {
    uint32_t override = gMinSharedOverride.load(std::memory_order_relaxed);
    return override > 0 ? override : kMinSharedPrimitives;
}

Workers3D::Workers3D(int threads) : threads_(std::clamp(threads, 1, kMaxThreads3D)) {
    workers_.reserve(size_t(threads_ - 1));
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
}

Workers3D::~Workers3D() {
    stopping_.store(true, std::memory_order_relaxed);
    started_.fetch_add(1, std::memory_order_release);
    started_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void Workers3D::ShareCall(int units, const Call& call) {
    if (threads_ == 1 || units <= 1) {
        for (int unit = 0; unit < units; ++unit) call.fn(call.job, unit);
        return;
    }
    // The job before is done: nobody reads these until the new ticket is out.
    call_ = &call;
    units_.store(units, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    const uint32_t generation = started_.load(std::memory_order_relaxed) + 1;
    ticket_.store(uint64_t(generation) << 32, std::memory_order_release);
    started_.store(generation, std::memory_order_release);
    started_.notify_all();
    RunUnits(generation);
    Await(done_, SpinBudget(threads_), [&] { return done_.load(std::memory_order_acquire) == units; });
}

void Workers3D::RunUnits(uint32_t generation) {
    uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        // Another job's ticket, or none left of this one: nothing to claim.
        if (uint32_t(ticket >> 32) != generation) return;
        const uint64_t unit = ticket & 0xFFFFFFFFu;
        if (unit >= uint64_t(units_.load(std::memory_order_relaxed))) return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        // Holding an unfinished unit of the job, the job and its call stay as they are.
        call_->fn(call_->job, int(unit));
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == units_.load(std::memory_order_relaxed))
            done_.notify_all();
        ticket = ticket_.load(std::memory_order_acquire);
    }
}

void Workers3D::Work() {
    uint32_t seen = 0;
    for (;;) {
        Await(started_, SpinBudget(threads_), [&] { return started_.load(std::memory_order_acquire) != seen; });
        seen = started_.load(std::memory_order_acquire);
        if (stopping_.load(std::memory_order_relaxed)) return;
        RunUnits(seen);
    }
}

void Workers3DDeleter::operator()(Workers3D* w) const { delete w; }

namespace test {
void SetThreads3D(int threads, uint32_t minPrimitives) {
    gThreadsOverride.store(std::max(0, threads), std::memory_order_relaxed);
    gMinSharedOverride.store(threads > 0 ? minPrimitives : 0, std::memory_order_relaxed);
}
}  // namespace test

}  // namespace gfx
