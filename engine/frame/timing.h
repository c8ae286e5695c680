#pragma once
#include <cstdint>

enum TimerCommand : int32_t {
    kTimerReset = 0,
    kTimerStart = 1,
    kTimerStop = 2,
    kTimerAdvance = 3,
    kTimerAbsoluteTime = 4,
    kTimerApplicationTime = 5,
    kTimerElapsedTime = 6,
};

// Seconds; 0 for the commands 0-3, -1 for an unknown command.
double Timer(int32_t command);
void ResetTimer();
double GetFrameTime();       // seconds since the previous call or the last ResetTimer
int32_t GetFPS();            // frames counted in the last whole second
uint32_t GetMilliseconds();  // the system's millisecond time
void Delay(uint32_t milliseconds);

// A paced screen's wait for its frame time: adds GetFrameTime to an accumulator (a 32-bit
// float, starting at 0) until it reaches `seconds`, exactly as a busy loop on GetFrameTime
// would, but sleeps through all of the wait except its last fraction of a millisecond.
// Returns the accumulated time (at least `seconds`).
float WaitFrameTime(float seconds);
