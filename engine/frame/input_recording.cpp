/*
 * Bridges the engine's input-event record to the platform test seam: recording installs an event
 * tap that turns seam events into InputEvents for a stored sink, and playback turns InputEvents
 * back into seam script events.
 */
#include "engine/frame/input_recording.h"

#include "platform/os/event_tap.h"
#include "platform/os/test_seam.h"

namespace {

using os::test::EventKind;

// The recording's sink; empty while nothing records.
InputEventSink gSink;

InputEventKind KindOf(EventKind kind) {
    switch (kind) {
    case EventKind::KeyDown: return InputEventKind::KeyDown;
    case EventKind::KeyUp: return InputEventKind::KeyUp;
    case EventKind::MouseMove: return InputEventKind::PointerMove;
    case EventKind::MouseDown: return InputEventKind::ButtonPress;
    case EventKind::MouseUp: return InputEventKind::ButtonRelease;
    case EventKind::MouseWheel: return InputEventKind::Wheel;
    // Any seam kind not listed here is reported as Close.
    default: return InputEventKind::Close;
    }
}

EventKind SeamKindOf(InputEventKind kind) {
    switch (kind) {
    case InputEventKind::KeyDown: return EventKind::KeyDown;
    case InputEventKind::KeyUp: return EventKind::KeyUp;
    case InputEventKind::PointerMove: return EventKind::MouseMove;
    case InputEventKind::ButtonPress: return EventKind::MouseDown;
    case InputEventKind::ButtonRelease: return EventKind::MouseUp;
    case InputEventKind::Wheel: return EventKind::MouseWheel;
    case InputEventKind::Close: break;
    }
    return EventKind::Close;
}

void Tap(const os::test::ScriptEvent& event, void*) {
    // Window-state events are not input and never reach the sink.
    if (event.kind == EventKind::Minimise || event.kind == EventKind::Restore || event.kind == EventKind::FocusLost ||
        event.kind == EventKind::FocusGained || event.kind == EventKind::Expose)
        return;
    if (gSink) gSink(InputEvent{event.frame, KindOf(event.kind), event.a, event.b});
}

}  // namespace

uint64_t GetEngineFrame() { return os::FrameNumber(); }

void StartInputRecording(InputEventSink sink) {
    gSink = std::move(sink);
    // An empty sink removes the tap rather than installing one.
    os::SetEventTap(gSink ? Tap : nullptr, nullptr);
}

void StopInputRecording() {
    os::SetEventTap(nullptr, nullptr);
    gSink = nullptr;
}

void ScheduleInputEvents(const std::vector<InputEvent>& events) {
    // Events are added to the script without clearing earlier ones; CancelScheduledInput drops
    // those still waiting.
    for (const InputEvent& e : events)
        os::test::AddScriptEvent(os::test::ScriptEvent{e.frame, SeamKindOf(e.kind), e.a, e.b});
}

void CancelScheduledInput() { os::test::ClearScript(); }
