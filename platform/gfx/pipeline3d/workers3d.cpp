// The number of threads of the 3D path, how they wait for work and where they wake.

#include "platform/gfx/pipeline3d/workers3d.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace gfx {

namespace {

std::atomic<int> gThreadsOverride{0};
// The workers start with the first draw of this many primitives (a terrain patch is about
// 540): a program that draws only a few small things needs no thread.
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

// Threads asleep in SleepWhile: a wake with none costs no system call.
std::atomic<int32_t> gSleepers{0};

}  // namespace

void SleepWhile(const std::atomic<uint32_t>& value, uint32_t seen) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
    // Counted before the value is looked at again (both sequentially consistent), so a
    // waker that changed it either sees the sleeper or the sleeper sees the change.
    gSleepers.fetch_add(1, std::memory_order_seq_cst);
    if (value.load(std::memory_order_seq_cst) == seen)
        syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&value), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    gSleepers.fetch_sub(1, std::memory_order_seq_cst);
}

void WakeSleepers(std::atomic<uint32_t>& value) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (gSleepers.load(std::memory_order_seq_cst) == 0) return;
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&value), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

std::chrono::nanoseconds SpinBudget(int threads) {
    static const int processors = ProcessorsAllowed();
    return threads <= processors ? std::chrono::microseconds(40) : std::chrono::nanoseconds(0);
}

WakePlacement::WakePlacement() {
    CPU_ZERO(&allowed_);
    if (sched_getaffinity(0, sizeof allowed_, &allowed_) == 0) count_ = CPU_COUNT(&allowed_);
}

bool WakePlacement::KeepOffCaller(std::thread& thread) const {
    const int here = sched_getcpu();
    if (count_ < 2 || here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed_)) return false;
    cpu_set_t elsewhere = allowed_;
    CPU_CLR(here, &elsewhere);
    return pthread_setaffinity_np(thread.native_handle(), sizeof elsewhere, &elsewhere) == 0;
}

void WakePlacement::Release() const {
    if (count_ > 0) pthread_setaffinity_np(pthread_self(), sizeof allowed_, &allowed_);
}

int Threads3D() {
    static const int fromEnvironment = ThreadsFromEnvironment();
    int override = gThreadsOverride.load(std::memory_order_relaxed);
    return override > 0 ? override : fromEnvironment;
}

uint32_t MinSharedPrimitives3D() {
    uint32_t override = gMinSharedOverride.load(std::memory_order_relaxed);
    return override > 0 ? override : kMinSharedPrimitives;
}

namespace test {
std::vector<int> ProcessorsOf(std::thread& thread) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> list;
    if (pthread_getaffinity_np(thread.native_handle(), sizeof set, &set) != 0) return list;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) list.push_back(c);
    return list;
}

void SetThreads3D(int threads, uint32_t minPrimitives) {
    gThreadsOverride.store(std::max(0, threads), std::memory_order_relaxed);
    gMinSharedOverride.store(threads > 0 ? minPrimitives : 0, std::memory_order_relaxed);
}
}  // namespace test

}  // namespace gfx
