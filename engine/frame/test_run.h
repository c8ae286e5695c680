#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/os/test_seam.h"

// Whole runs of the engine (or of a screen of the game) in a test: the virtual clock and
// an input script, a look at any frame, and the back buffer as pixels.
namespace test {

// Virtual clock on (each clock read advancing it by clockStepNs), the script in place,
// no frame hook.
void StartScriptedRun(const std::vector<os::test::ScriptEvent>& script, int64_t clockStepNs = 10000);
// Back to the real clock, script and hook cleared.
void EndScriptedRun();

// Called by every UpdateFrame, first thing, with the run's frame number (counted from 1,
// never reset). The back buffer then still holds what the previous frame drew.
using FrameHook = std::function<void(uint64_t frame)>;
void SetFrameHook(FrameHook hook);
void RunFrameHook();  // UpdateFrame's call

// The device's back buffer as ARGB words, rows top to bottom; false without a device.
bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height);

}  // namespace test
