/*
 * Turns a frame-timed script of input events into SDL events pushed onto the real queue, and holds
 * the seam state it shares with the virtual clock. AddScriptEvent keeps the script sorted by
 * frame, DeliverScriptEvents pops the events that are due, and Push builds the matching SDL event
 * for the current window. Held modifiers and the last pointer position persist from one event to
 * the next, and ResetSeam clears them along with the seam.
 */
#include "platform/os/test_seam.h"

#include <SDL.h>

#include <algorithm>

#include "platform/os/messages.h"
#include "platform/os/seam_internal.h"
#include "platform/os/window_internal.h"

namespace os {

SeamState gSeam;

namespace {

uint16_t gScriptMods = 0;        // modifier keys the script holds down
int gScriptX = 0, gScriptY = 0;  // last scripted pointer position, window pixels

// Maps the three virtual-key codes that count as modifiers to SDL's left-side modifier bits; any
// other code gives 0, which leaves the held set unchanged.
uint16_t ModifierOf(uint32_t vk) {
    switch (vk) {
    case 16: return KMOD_LSHIFT;
    case 17: return KMOD_LCTRL;
    case 18: return KMOD_LALT;
    }
    return 0;
}

// The held set is updated before the event is built, so a Shift down already carries the Shift bit
// and its release no longer does, as a real keyboard reports.
void PushKey(Window* w, const test::ScriptEvent& s, bool down) {
    uint32_t vk = uint32_t(s.a);
    if (down)
        gScriptMods |= ModifierOf(vk);
    else
        gScriptMods &= uint16_t(~ModifierOf(vk));
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = w->id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // b marks an auto-repeat only on a key down; a key up never repeats.
    e.key.repeat = down && s.b ? 1 : 0;
    e.key.keysym.scancode = SDL_Scancode(ScancodeOfVirtualKey(vk));
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    e.key.keysym.mod = gScriptMods;
    SDL_PushEvent(&e);
}

void PushWindowEvent(Window* w, SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = w->id;
    e.window.event = uint8_t(id);
    SDL_PushEvent(&e);
}

void Push(Window* w, const test::ScriptEvent& s) {
    using test::EventKind;
    SDL_Event e{};
    switch (s.kind) {
    case EventKind::KeyDown: PushKey(w, s, true); break;
    case EventKind::KeyUp: PushKey(w, s, false); break;
    case EventKind::MouseMove: {
        int x, y;
        // The script gives back-buffer pixels, which are turned into window pixels; the relative
        // motion is measured from the previous scripted position, which starts at 0,0.
        BackBufferToWindow(w, s.a, s.b, &x, &y);
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = w->id;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = x - gScriptX;
        e.motion.yrel = y - gScriptY;
        gScriptX = x;
        gScriptY = y;
        SDL_PushEvent(&e);
        break;
    }
    case EventKind::MouseDown:
    case EventKind::MouseUp:
        e.type = s.kind == EventKind::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = w->id;
        e.button.button = uint8_t(s.a);
        e.button.state = s.kind == EventKind::MouseDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        // Buttons carry no position of their own: they press where the last scripted move left the
        // pointer.
        e.button.x = gScriptX;
        e.button.y = gScriptY;
        SDL_PushEvent(&e);
        break;
    case EventKind::MouseWheel:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = w->id;
        e.wheel.y = s.a;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
        break;
    case EventKind::Close: PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE); break;
    case EventKind::Minimise:
        // Focus is lost before minimising and regained after restoring, the order a window system
        // reports them in.
        PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
        PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED);
        break;
    case EventKind::Restore:
        PushWindowEvent(w, SDL_WINDOWEVENT_RESTORED);
        PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
    case EventKind::FocusLost: PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST); break;
    case EventKind::FocusGained: PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED); break;
    case EventKind::Expose: PushWindowEvent(w, SDL_WINDOWEVENT_EXPOSED); break;
    }
}

}  // namespace

void CountFrame() { ++gSeam.frame; }
uint64_t FrameNumber() { return gSeam.frame; }

void DeliverScriptEvents(bool idle) {
    Window* w = CurrentWindow();
    if (!w || gSeam.script.empty()) return;
    // An idle pump takes exactly one event, however far ahead its frame is, so a minimised run
    // whose frames stand still can still move on.
    if (idle) {
        Push(w, gSeam.script.front());
        gSeam.script.pop_front();
        return;
    }
    // Delivers every event due by now: at frame 5, with events at frames 3, 5 and 7, the first two
    // go out and the one at 7 waits.
    while (!gSeam.script.empty() && gSeam.script.front().frame <= gSeam.frame) {
        Push(w, gSeam.script.front());
        gSeam.script.pop_front();
    }
}

namespace test {

void UseVirtualClock(bool on, int64_t readStepNs) {
    gSeam.virtualClock = on;
    // A step of 0 or less becomes 1 ns, so every read still moves the clock and a busy-wait ends.
    gSeam.readStepNs = readStepNs > 0 ? readStepNs : 1;
}

bool VirtualClockOn() { return gSeam.virtualClock; }
int64_t VirtualClockReadStep() { return gSeam.readStepNs; }
void AdvanceVirtualClock(int64_t nanoseconds) { gSeam.virtualNs += nanoseconds; }
int64_t VirtualNanoseconds() { return gSeam.virtualNs; }
void SetPerformanceCounterAvailable(bool available) { gSeam.counterAvailable = available; }

void SetScript(const std::vector<ScriptEvent>& events) {
    gSeam.script.clear();
    for (const ScriptEvent& e : events) AddScriptEvent(e);
}

// Example: with events at frames 2, 4, 4 and 6, a new frame-4 event goes between the second 4 and
// the 6.
void AddScriptEvent(const ScriptEvent& event) {
    // After every event of the same frame or earlier: listing order holds within a frame.
    auto at = std::upper_bound(gSeam.script.begin(), gSeam.script.end(), event.frame,
                               [](uint64_t f, const ScriptEvent& e) { return f < e.frame; });
    gSeam.script.insert(at, event);
}

void ClearScript() { gSeam.script.clear(); }
size_t PendingScriptEvents() { return gSeam.script.size(); }

// The file-scope modifier and pointer state is reset too, so a test never starts with a key held
// over from the previous one.
void ResetSeam() {
    gSeam = SeamState{};
    gScriptMods = 0;
    gScriptX = gScriptY = 0;
    FlushMessages();
}

}  // namespace test
}  // namespace os
