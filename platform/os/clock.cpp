#include "platform/os/clock.h"

#include <chrono>
#include <thread>

#include "platform/os/seam_internal.h"

namespace os {

namespace {

// Since the clock's own epoch (boot), so a reading is never 0, as a counter value of 0
// has a meaning of its own to the engine's timer.
int64_t RealNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int64_t ClockNanoseconds() {
    if (gSeam.virtualClock) {
        gSeam.virtualNs += gSeam.readStepNs;
        return gSeam.virtualNs;
    }
    return RealNanoseconds();
}

bool QueryPerformanceFrequency(int64_t* countsPerSecond) {
    if (!gSeam.counterAvailable) {
        *countsPerSecond = 0;
        return false;
    }
    *countsPerSecond = 1000000000;
    return true;
}

int64_t QueryPerformanceCounter() { return gSeam.counterAvailable ? ClockNanoseconds() : 0; }

uint32_t Milliseconds() { return uint32_t(ClockNanoseconds() / 1000000); }

void Sleep(uint32_t milliseconds) {
    if (gSeam.virtualClock) {
        gSeam.virtualNs += int64_t(milliseconds) * 1000000;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace os
