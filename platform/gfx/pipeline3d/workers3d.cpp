// The number of threads of the 3D path.

#include "platform/gfx/pipeline3d/workers3d.h"

#include <sched.h>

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

}  // namespace

std::chrono::nanoseconds SpinBudget(int threads) {
    static const int processors = ProcessorsAllowed();
    return threads <= processors ? std::chrono::microseconds(40) : std::chrono::nanoseconds(0);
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
void SetThreads3D(int threads, uint32_t minPrimitives) {
    gThreadsOverride.store(std::max(0, threads), std::memory_order_relaxed);
    gMinSharedOverride.store(threads > 0 ? minPrimitives : 0, std::memory_order_relaxed);
}
}  // namespace test

}  // namespace gfx
