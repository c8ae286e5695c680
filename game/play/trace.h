#pragma once
#include <cstdint>
#include <cstdio>

// The frame trace (ZELVORIN_TRACE=FILE): the seed, then one line of integers per pass of
// the game's frame loop, for checking the rules from outside.

// Starts writing to `file` (taken over, closed by StopFrameTrace), seed first.
void StartFrameTrace(std::FILE* file, uint32_t seed);
void StopFrameTrace();
// Writes the line of the game's pass `gameFrame` when a trace is being written.
void TraceGamePass(uint32_t gameFrame);
// One trace line for the game's pass `gameFrame`, without its line end.
void FormatTraceLine(uint32_t gameFrame, uint64_t engineFrame, char* out, size_t size);
