#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Deterministic runs for tests: a virtual clock and a script of input events delivered
// at given frame numbers. Both go through the real code paths: scripted events become
// window-system events that the message pump translates like any other.
namespace os {

// The frame number scripts are timed by: counted up once by every frame update of the
// engine (never reset, unlike the frames-per-second counter).
void CountFrame();
uint64_t FrameNumber();

namespace test {

// Virtual clock. While it is on, time stands still except that sleeping advances it by
// the time slept, and every read of the performance counter or the millisecond clock
// advances it by `readStepNs`, so that a loop busy-waiting on the clock ends.
void UseVirtualClock(bool on, int64_t readStepNs = 10000);
bool VirtualClockOn();
int64_t VirtualClockReadStep();  // how far each read moves the virtual clock
void AdvanceVirtualClock(int64_t nanoseconds);
int64_t VirtualNanoseconds();
// Pretends the system has no high-resolution counter (the millisecond fall-back).
void SetPerformanceCounterAvailable(bool available);

enum class EventKind {
    KeyDown,     // a = virtual-key code; b = 1 for an auto-repeat
    KeyUp,       // a = virtual-key code
    MouseMove,   // a, b = back-buffer pixel
    MouseDown,   // a = button 1 left, 2 middle, 3 right
    MouseUp,     // a = button
    MouseWheel,  // a = notches, positive away from the user
    Close,       // the user closes the window
    Minimise,
    Restore,
    FocusLost,  // another window activated, ours not minimised
    FocusGained,
    Expose,  // part of the window uncovered: what it showed must be shown again
};

struct ScriptEvent {
    uint64_t frame = 0;  // delivered by the first message pump of this frame number or later
    EventKind kind = EventKind::KeyDown;
    int a = 0;
    int b = 0;
};

// Events are delivered in order of frame, then of listing. While the window is minimised
// frames do not advance (the engine waits for the window), so once the queue has been
// found empty twice in one frame the next event is delivered, whatever its frame.
void SetScript(const std::vector<ScriptEvent>& events);
void AddScriptEvent(const ScriptEvent& event);
void ClearScript();
size_t PendingScriptEvents();

// Back to a clean slate between tests: script cleared, queued messages dropped, real
// clock, counter available, frame number 0.
void ResetSeam();

}  // namespace test
}  // namespace os
