#include "platform/os/clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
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

// A busy machine can wake a sleeper milliseconds late; spinning through that much would
// cost more than the lateness it saves.
constexpr int64_t kMaxLateness = 500000;
int64_t gLateness = 0;  // recent wake-up lateness: follows a rise halfway, a fall slowly

void NoteLateness(int64_t late) {
    late = std::clamp<int64_t>(late, 0, kMaxLateness);
    gLateness += late > gLateness ? (late - gLateness) / 2 : -(gLateness - late) / 8;
}

}  // namespace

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

int64_t Nanoseconds() { return ClockNanoseconds(); }

void SleepUntil(int64_t deadline) {
    if (gSeam.virtualClock) {
        // Time passes in whole clock-read steps, so a loop that sleeps reads the clock at the
        // same instants as one that busy-waits, and sees the same readings.
        int64_t step = gSeam.readStepNs;
        if (deadline > gSeam.virtualNs) gSeam.virtualNs += (deadline - gSeam.virtualNs) / step * step;
        return;
    }
    static const bool kFineTimers = [] {
        // The default timer slack lets a sleep end up to 50 us late; a frame deadline wants
        // less, so that the spin after it stays short.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        return true;
    }();
    (void)kFineTimers;
    if (deadline <= RealNanoseconds()) return;
    timespec ts{time_t(deadline / 1000000000), long(deadline % 1000000000)};
    // The steady clock the readings come from is the monotonic clock.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
    NoteLateness(RealNanoseconds() - deadline);
}

int64_t SleepLateness() { return gSeam.virtualClock ? 0 : gLateness; }

}  // namespace os
