#include "engine/frame/timing.h"

#include "engine/frame/engine_state.h"
#include "platform/os/clock.h"

double Timer(int32_t command) {
    FrameState& f = gEngine.frame;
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
        double frequency = double(f.counterFrequency);
        switch (command) {
        case kTimerReset:
            f.baseCount = now;
            f.lastElapsedCount = now;
            f.stopCount = 0;
            f.stopped = 0;
            return 0.0;
        case kTimerStart:
            if (f.stopped) f.baseCount += now - f.stopCount;
            f.stopCount = 0;
            f.lastElapsedCount = now;
            f.stopped = 0;
            return 0.0;
        case kTimerStop:
            if (f.stopped) return 0.0;
            f.stopCount = now;
            f.lastElapsedCount = now;
            f.stopped = 1;
            return 0.0;
        case kTimerAdvance:
            f.stopCount += f.counterFrequency / 10;
            return 0.0;
        case kTimerAbsoluteTime: return double(now) / frequency;
        case kTimerApplicationTime: return double(now - f.baseCount) / frequency;
        case kTimerElapsedTime: {
            double elapsed = double(now - f.lastElapsedCount) / frequency;
            f.lastElapsedCount = now;
            return elapsed;
        }
        }
    } else {
        double now = atStop && f.stopSeconds != 0.0 ? f.stopSeconds : os::Milliseconds() * 0.001;
        switch (command) {
        case kTimerReset:
            f.baseSeconds = now;
            f.lastElapsedSeconds = now;
            f.stopSeconds = 0.0;
            f.stopped = 0;
            return 0.0;
        case kTimerStart:
            if (f.stopped) f.baseSeconds += now - f.stopSeconds;
            f.stopSeconds = 0.0;
            f.lastElapsedSeconds = now;
            f.stopped = 0;
            return 0.0;
        case kTimerStop:
            if (f.stopped) return 0.0;
            f.stopSeconds = now;
            f.lastElapsedSeconds = now;
            f.stopped = 1;
            return 0.0;
        case kTimerAdvance:
            f.stopSeconds += 0.1;
            return 0.0;
        case kTimerAbsoluteTime: return now;
        case kTimerApplicationTime: return now - f.baseSeconds;
        case kTimerElapsedTime: {
            double elapsed = now - f.lastElapsedSeconds;
            f.lastElapsedSeconds = now;
            return elapsed;
        }
        }
    }
    return -1.0;
}

void ResetTimer() { Timer(kTimerReset); }

double GetFrameTime() { return Timer(kTimerElapsedTime); }

int32_t GetFPS() { return int32_t(gEngine.frame.framesPerSecond); }

uint32_t GetMilliseconds() { return os::Milliseconds(); }

void Delay(uint32_t milliseconds) { os::Sleep(milliseconds); }

void FramesPerSecondProc(os::Window*, uint32_t, uintptr_t, uint32_t) {
    gEngine.frame.framesPerSecond = gEngine.frame.frameCounter;
    gEngine.frame.frameCounter = 0;
}
