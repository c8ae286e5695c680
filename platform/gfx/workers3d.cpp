// The worker threads of the 3D path. Draws come in quick succession within a frame (a
// terrain is hundreds of patches), so a thread waiting for work spins a little before it
// sleeps on the futex behind std::atomic::wait: handing over the next draw then costs no
// system call.

#include "platform/gfx/workers3d.h"

#include <emmintrin.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace gfx {

namespace {

std::atomic<int> gThreadsOverride{0};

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

Workers3D::Workers3D(int threads) : threads_(std::max(1, threads)) {
    workers_.reserve(size_t(threads_ - 1));
    for (int share = 1; share < threads_; ++share) workers_.emplace_back([this, share] { Work(share); });
}

Workers3D::~Workers3D() {
    stopping_ = true;
    started_.fetch_add(1, std::memory_order_release);
    started_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void Workers3D::RunCall(int phases, const Call& call) {
    if (threads_ == 1) {
        for (int phase = 0; phase < phases; ++phase) call.fn(call.job, 0, phase);
        return;
    }
    call_ = &call;
    phases_ = phases;
    running_.store(threads_ - 1, std::memory_order_relaxed);
    started_.fetch_add(1, std::memory_order_release);
    started_.notify_all();
    RunShare(0);
    Await(running_, SpinBudget(threads_), [&] { return running_.load(std::memory_order_acquire) == 0; });
    call_ = nullptr;
}

void Workers3D::Work(int share) {
    uint32_t seen = 0;
    for (;;) {
        Await(started_, SpinBudget(threads_), [&] { return started_.load(std::memory_order_acquire) != seen; });
        seen = started_.load(std::memory_order_acquire);
        if (stopping_) return;
        RunShare(share);
        if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) running_.notify_all();
    }
}

void Workers3D::RunShare(int share) {
    for (int phase = 0; phase < phases_; ++phase) {
        if (phase > 0) Barrier();
        call_->fn(call_->job, share, phase);
    }
}

void Workers3D::Barrier() {
    const uint32_t generation = passed_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == threads_) {
        arrived_.store(0, std::memory_order_relaxed);
        passed_.fetch_add(1, std::memory_order_release);
        passed_.notify_all();
        return;
    }
    Await(passed_, SpinBudget(threads_), [&] { return passed_.load(std::memory_order_acquire) != generation; });
}

void Workers3DDeleter::operator()(Workers3D* w) const { delete w; }

namespace test {
void SetThreads3D(int threads) { gThreadsOverride.store(std::max(0, threads), std::memory_order_relaxed); }
}  // namespace test

}  // namespace gfx
