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

} // namespace os
