#pragma once
#include <cstdint>
#include <functional>
#include <vector>

/// @file
/// Recorded input: every key, pointer, button, wheel and close event with the engine frame
/// it arrives in, and the same events delivered again at their frames through the path a
/// player's input takes, so that a recorded run can be played back.

/// What an input event is; the meaning of its fields a and b follows from it.
enum class InputEventKind : int32_t {
    KeyDown,        ///< A key went down: a = virtual-key code; b = 1 for an auto-repeat.
    KeyUp,          ///< A key went up: a = virtual-key code.
    PointerMove,    ///< The pointer moved: a, b = back-buffer pixel.
    ButtonPress,    ///< A mouse button went down: a = 1 left, 2 middle, 3 right.
    ButtonRelease,  ///< A mouse button went up: a as for ButtonPress.
    Wheel,          ///< The wheel turned: a = notches, positive away from the user.
    Close,          ///< The user closed the window.
};

/// One input event and the engine frame it arrives in.
struct InputEvent {
    uint64_t frame = 0;                             ///< UpdateFrame calls since the start, from 1.
    InputEventKind kind = InputEventKind::KeyDown;  ///< What happened.
    int32_t a = 0;                                  ///< First value, as the kind says.
    int32_t b = 0;                                  ///< Second value, as the kind says.
};

/// The engine frame now: UpdateFrame calls since the start (0 before the first).
uint64_t GetEngineFrame();

/// Receives each input event as it arrives.
using InputEventSink = std::function<void(const InputEvent&)>;
/// Hands every input event to `sink` as it arrives, until StopInputRecording.
void StartInputRecording(InputEventSink sink);
/// Stops handing events to the recording's sink.
void StopInputRecording();

/// Delivers the events at their frames (in frame order, then in the order given), as if
/// the player had made them. Events of frames already past arrive at the next frame.
void ScheduleInputEvents(const std::vector<InputEvent>& events);
/// Drops the scheduled events that have not arrived yet.
void CancelScheduledInput();
