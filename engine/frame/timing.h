#pragma once
#include <cstdint>

/// @file
/// Frame timing: the high-resolution timer, frames per second, milliseconds and waits.

/// The commands Timer takes.
enum TimerCommand : int32_t {
    kTimerReset = 0,            ///< Zero the timer and let it run.
    kTimerStart = 1,            ///< Start the timer again after kTimerStop.
    kTimerStop = 2,             ///< Stop the timer; time stands still until kTimerStart.
    kTimerAdvance = 3,          ///< While stopped, move the timer on by a tenth of a second.
    kTimerAbsoluteTime = 4,     ///< Seconds of the system's high-resolution clock.
    kTimerApplicationTime = 5,  ///< Seconds since the last reset.
    kTimerElapsedTime = 6,      ///< Seconds since the previous elapsed-time call.
};

/// Runs a timer command; returns seconds, 0 for the commands 0-3, -1 for an unknown command.
double Timer(int32_t command);
/// Zeroes the timer, so the next GetFrameTime measures from now.
void ResetTimer();
/// Seconds since the previous call or the last ResetTimer.
double GetFrameTime();
/// Frames counted in the last whole second.
int32_t GetFPS();
/// The system's millisecond time (wraps around after about 49 days).
uint32_t GetMilliseconds();
/// Sleeps the program for that many milliseconds.
void Delay(uint32_t milliseconds);

/// A paced screen's wait for its frame time: adds GetFrameTime to an accumulator (a 32-bit
/// float, starting at 0) until it reaches `seconds`, exactly as a busy loop on GetFrameTime
/// would, but sleeps through all of the wait except its last fraction of a millisecond.
/// Returns the accumulated time (at least `seconds`).
float WaitFrameTime(float seconds);
