#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// Recorded input: every key, pointer, button, wheel and close event with the engine frame
// it arrives in, and the same events delivered again at their frames through the path a
// player's input takes, so that a recorded run can be played back.

enum class InputEventKind : int32_t {
    KeyDown,      // a = virtual-key code; b = 1 for an auto-repeat
    KeyUp,        // a = virtual-key code
    PointerMove,  // a, b = back-buffer pixel
    ButtonPress,  // a = mouse button, 1 left, 2 middle, 3 right
    ButtonRelease,
    Wheel,  // a = notches, positive away from the user
    Close,  // the user closes the window
};

struct InputEvent {
    uint64_t frame = 0;  // engine frame: UpdateFrame calls since the start, from 1
    InputEventKind kind = InputEventKind::KeyDown;
    int32_t a = 0;
    int32_t b = 0;
};

// The engine frame now (0 before the first UpdateFrame).
uint64_t GetEngineFrame();

// Hands every input event to `sink` as it arrives, until StopInputRecording.
using InputEventSink = std::function<void(const InputEvent&)>;
void StartInputRecording(InputEventSink sink);
void StopInputRecording();

// Delivers the events at their frames (in frame order, then in the order given), as if
// the player had made them. Events of frames already past arrive at the next frame.
void ScheduleInputEvents(const std::vector<InputEvent>& events);
// Drops the scheduled events that have not arrived yet.
void CancelScheduledInput();
