#include "engine/frame/timing.h"

#include "engine/frame/frame_state.h"
#include "engine/frame/step_sum.h"
#include "platform/os/clock.h"
#include "platform/os/test_seam.h"

namespace {

// The commands on one clock: whole performance-counter ticks, or seconds from the
// millisecond clock when there is no counter. now is already held at the stop time where
// the command must not see time move.
template <class T>
double RunTimer(int32_t command, T now, T& base, T& lastElapsed, T& stop, T advance, double ticksPerSecond) {
    FrameState& f = gFrame;
    switch (command) {
    case kTimerReset:
        base = now;
        lastElapsed = now;
        stop = 0;
        f.stopped = 0;
        return 0.0;
    case kTimerStart:
        if (f.stopped) base += now - stop;
        stop = 0;
        lastElapsed = now;
        f.stopped = 0;
        return 0.0;
    case kTimerStop:
        if (f.stopped) return 0.0;
        stop = now;
        lastElapsed = now;
        f.stopped = 1;
        return 0.0;
    case kTimerAdvance: stop += advance; return 0.0;
    case kTimerAbsoluteTime: return double(now) / ticksPerSecond;
    case kTimerApplicationTime: return double(now - base) / ticksPerSecond;
    case kTimerElapsedTime: {
        double elapsed = double(now - lastElapsed) / ticksPerSecond;
        lastElapsed = now;
        return elapsed;
    }
    }
    return -1.0;
}

}  // namespace

double Timer(int32_t command) {
    FrameState& f = gFrame;
    if (!f.counterAsked) {
        int64_t frequency = 0;
        f.counterAvailable = os::QueryPerformanceFrequency(&frequency) && frequency > 0 ? 1 : 0;
        f.counterFrequency = f.counterAvailable ? frequency : 0;
        f.counterAsked = 1;
    }
    if (command < kTimerReset || command > kTimerElapsedTime) return -1.0;

    // While stopped, time stands at the stop time, except for start and absolute time.
    bool atStop = command != kTimerStart && command != kTimerAbsoluteTime;
    if (f.counterAvailable) {
        int64_t now = atStop && f.stopCount != 0 ? f.stopCount : os::QueryPerformanceCounter();
        return RunTimer(command, now, f.baseCount, f.lastElapsedCount, f.stopCount, f.counterFrequency / 10,
                        double(f.counterFrequency));
    }
    double now = atStop && f.stopSeconds != 0.0 ? f.stopSeconds : os::Milliseconds() * 0.001;
    return RunTimer(command, now, f.baseSeconds, f.lastElapsedSeconds, f.stopSeconds, 0.1, 1.0);
}

void ResetTimer() { Timer(kTimerReset); }

double GetFrameTime() { return Timer(kTimerElapsedTime); }

int32_t GetFPS() { return int32_t(gFrame.framesPerSecond); }

uint32_t GetMilliseconds() { return os::Milliseconds(); }

void Delay(uint32_t milliseconds) { os::Sleep(milliseconds); }

namespace {

// The clock reading taken by the last GetFrameTime, in the clock's nanoseconds.
int64_t LastFrameTimeNs() {
    const FrameState& f = gFrame;
    if (f.counterAvailable) return int64_t(double(f.lastElapsedCount) * (1e9 / double(f.counterFrequency)));
    return int64_t(f.lastElapsedSeconds * 1e9);
}

// Always a little spin after the sleep: the deadline itself is worked out from a float sum
// and must not be overslept.
constexpr int64_t kLeastSpinNs = 20000;

// On the test clock each further read of the running counter moves it one step and yields
// the same elapsed time: the sum runs on without the reads, and the clock and the timer move
// as those reads would have moved them. False where the reads differ (no counter, stopped).
bool SumTestClockReads(float seconds, float* accumulated) {
    FrameState& f = gFrame;
    if (!f.counterAvailable || f.stopped || f.counterFrequency != 1000000000) return false;
    const int64_t step = os::test::VirtualClockReadStep();
    const double elapsed = double(step) / double(f.counterFrequency);
    const int64_t reads = AddStepsUntil(accumulated, elapsed, seconds);
    if (reads < 0) return false;
    os::test::AdvanceVirtualClock(reads * step);
    f.lastElapsedCount += reads * step;
    return true;
}

}  // namespace

float WaitFrameTime(float seconds) {
    // On the test clock time moves by clock reads, and a float sum of many small steps rounds
    // differently from one of a few large ones: reading as the busy loop does keeps every
    // scripted run's frame times exactly what they were.
    const bool sleeps = !os::test::VirtualClockOn();
    float accumulated = 0.0f;
    for (;;) {
        accumulated += GetFrameTime();
        if (accumulated >= seconds) return accumulated;
        if (!sleeps) {
            if (SumTestClockReads(seconds, &accumulated)) return accumulated;
            continue;
        }
        int64_t remaining = int64_t((double(seconds) - double(accumulated)) * 1e9);
        int64_t spin = kLeastSpinNs + os::SleepLateness();
        if (remaining > spin) os::SleepUntil(LastFrameTimeNs() + remaining - spin);
    }
}

void FramesPerSecondProc(os::Window*, uint32_t, uintptr_t, uint32_t) {
    gFrame.framesPerSecond = gFrame.frameCounter;
    gFrame.frameCounter = 0;
}
