#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/kestrix.h"

// Recorded play (--record or ZELVORIN_RECORD=FILE), its replay (--replay or
// ZELVORIN_REPLAY=FILE) and the frame trace (--trace or ZELVORIN_TRACE=FILE).

// The files of a run, "" for none.
struct RunFiles {
    std::string record, replay, trace;
};
// Takes the files for the next BeginReplayOrRecording and reads the replay now, so that a
// bad one stops the program before its window opens: false with the reason, naming the
// file and the line, in `error`.
bool PrepareRunFiles(const RunFiles& files, std::string& error);

// Called once at start-up in place of choosing the seed: returns the seed the run uses
// (the replay's own when replaying, else timeSeed, which is then recorded).
uint32_t BeginReplayOrRecording(uint32_t timeSeed);
// Closes the recording and the trace at shutdown.
void EndReplayOrRecording();

// A replay file: text, one record per line: "seed S" first, then "F down VK", "F up VK",
// "F move X Y", "F press B", "F release B", "F wheel N" and "F close", F being the engine
// frame the event arrives in; lines starting with '#' and empty lines are comments.
struct Replay {
    uint32_t seed = 0;
    std::vector<InputEvent> events;
};

// Reads a replay; false with the reason (naming the line) in `error`.
bool ParseReplay(const std::string& text, Replay& replay, std::string& error);
bool ReadReplayFile(const std::string& path, Replay& replay, std::string& error);
// One record line of an event, without its line end.
std::string FormatReplayEvent(const InputEvent& event);
