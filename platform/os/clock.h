#pragma once
#include <cstdint>

namespace os {

// High-resolution counter: false when the system has none (then the engine falls back
// to the millisecond clock).
bool QueryPerformanceFrequency(int64_t* countsPerSecond);
int64_t QueryPerformanceCounter();
// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t Milliseconds();
void Sleep(uint32_t milliseconds);

// Nanoseconds on the clock the performance counter and the millisecond time read.
int64_t Nanoseconds();
// Sleeps until Nanoseconds() reaches `deadline`; at once when it has passed. An absolute
// deadline, so the time a loop spends between its sleeps does not add up.
void SleepUntil(int64_t deadline);
// How late sleeps have lately woken after their deadline, in nanoseconds: the part of a
// wait that a waiter who must not be late spends spinning. Never more than half a millisecond.
int64_t SleepLateness();

}  // namespace os
