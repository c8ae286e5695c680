#pragma once
#include <cstdint>

// Recorded play (ZELVORIN_RECORD=FILE) and its replay (ZELVORIN_REPLAY=FILE).
// Called once at start-up in place of choosing the seed: returns the seed the run uses
// (the replay's own when replaying, else timeSeed, which is then recorded).
uint32_t BeginReplayOrRecording(uint32_t timeSeed);
// Closes the recording at shutdown.
void EndReplayOrRecording();
