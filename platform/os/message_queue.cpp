/*
 * Emulates a window message queue on SDL. PeekMessage refills one deque only when it is empty:
 * first from scripted events, then SDL events, then due timers. SDL events count only for the
 * current window. Focus and minimise changes become activate messages, keys become key messages
 * with virtual-key codes, and motion becomes a mouse-move message. Motion, buttons and wheel are
 * also summed into a MouseActivity that TakeMouseActivity hands out. KillTimer and ForgetWindow
 * purge both the timer list and the queued messages that match.
 */
#include <SDL.h>

#include <deque>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/messages.h"
#include "platform/os/seam_internal.h"
#include "platform/os/window_internal.h"

namespace os {

namespace {

// last is the Milliseconds() value at which the timer was set or last fired; its period counts
// from there.
struct TimerRecord {
    Window* window;
    uintptr_t id;
    uint32_t period;
    TimerProc proc;
    uint32_t last;
};

std::deque<Message> gQueue;
std::vector<TimerRecord> gTimers;
MouseActivity gMouse;
bool gTerminationRequested = false;

// Example: a fresh press of scancode 4 gives 1 | 4<<16 = 0x40001. Its release adds bits 30 and 31,
// giving 0xC0040001.
intptr_t KeyLParam(const SDL_KeyboardEvent& key, bool up) {
    // Repeat count 1, the scancode, and bit 30 for a key that was already down.
    intptr_t l = 1 | (intptr_t(key.keysym.scancode & 0xFF) << 16);
    if (key.repeat || up) l |= intptr_t(1) << 30;
    if (up) l |= intptr_t(1) << 31;
    return l;
}

// Unknown buttons give 0, so they set and clear nothing.
uint32_t ButtonBit(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1u;
    case SDL_BUTTON_RIGHT: return 2u;
    case SDL_BUTTON_MIDDLE: return 4u;
    case SDL_BUTTON_X1: return 8u;
    case SDL_BUTTON_X2: return 16u;
    }
    return 0;
}

void Post(Window* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    gQueue.push_back(Message{w, message, wParam, lParam});
}

void Activate(Window* w, uint32_t state, bool minimised) {
    // Example: minimising posts wParam 0x10000, state 0 with bit 16 set.
    Post(w, kMsgActivate, uintptr_t(state) | (minimised ? uintptr_t(1) << 16 : 0), 0);
}

// The minimised flag filters repeats. Focus changes while minimised post nothing, only the first
// minimise posts and counts, and restore, maximise or show post only when leaving the minimised
// state.
void TranslateWindowEvent(Window* w, const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!w->minimised) Activate(w, kActive, false);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!w->minimised) Activate(w, kInactive, false);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!w->minimised) {
            w->minimised = true;
            ++w->minimiseCount;
            Activate(w, kInactive, true);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        if (w->minimised) {
            w->minimised = false;
            Activate(w, kActive, false);
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED: Post(w, kMsgPaint, 0, 0); break;
    case SDL_WINDOWEVENT_CLOSE: Post(w, kMsgClose, 0, 0); break;
    default: break;
    }
}

void TranslateEvent(const SDL_Event& e) {
    Window* w = CurrentWindow();
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (w && e.window.windowID == w->id) TranslateWindowEvent(w, e.window);
        break;
    case SDL_KEYDOWN: {
        if (!w) break;
        SDL_Scancode sc = e.key.keysym.scancode;
        bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
        // The release is swallowed too, so the engine sees neither half of Alt+Enter.
        if (enter && (e.key.keysym.mod & KMOD_ALT)) {
            // Alt+Enter belongs to the window: it toggles full screen and is never a key.
            if (!e.key.repeat) SetFullScreen(w, !IsFullScreen(w));
            w->swallowEnterUp = true;
            break;
        }
        uint32_t vk = VirtualKeyOfScancode(sc);
        if (vk) Post(w, kMsgKeyDown, vk, KeyLParam(e.key, false));
        break;
    }
    case SDL_KEYUP: {
        if (!w) break;
        SDL_Scancode sc = e.key.keysym.scancode;
        if (w->swallowEnterUp && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) {
            w->swallowEnterUp = false;
            break;
        }
        uint32_t vk = VirtualKeyOfScancode(sc);
        if (vk) Post(w, kMsgKeyUp, vk, KeyLParam(e.key, true));
        break;
    }
    case SDL_MOUSEMOTION: {
        if (!w || e.motion.windowID != w->id) break;
        gMouse.dx += e.motion.xrel;
        gMouse.dy += e.motion.yrel;
        int x, y;
        WindowToBackBuffer(w, e.motion.x, e.motion.y, &x, &y);
        // Back-buffer coordinates go into two 16-bit halves, y high and x low; x = -1, y = 2 gives
        // 0x0002FFFF.
        Post(w, kMsgMouseMove, 0, intptr_t((uint32_t(y) & 0xFFFF) << 16 | (uint32_t(x) & 0xFFFF)));
        break;
    }
    case SDL_MOUSEBUTTONDOWN: gMouse.buttons |= ButtonBit(e.button.button); break;
    case SDL_MOUSEBUTTONUP: gMouse.buttons &= ~ButtonBit(e.button.button); break;
    // Flipped wheels are negated so a positive total always means the same direction.
    case SDL_MOUSEWHEEL: gMouse.wheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y; break;
    case SDL_QUIT:
        // Only a signal gets here (closing the window is its own event): the program is to
        // end, so a close now and a standing request after it.
        gTerminationRequested = true;
        if (w)
            Post(w, kMsgClose, 0, 0);
        else
            PostQuitMessage(0);
        break;
    default: break;
    }
}

void DrainWindowSystem() {
    // Without SDL video there is no event queue to poll.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateEvent(e);
}

void PostDueTimers() {
    if (gTimers.empty()) return;
    uint32_t now = Milliseconds();
    for (TimerRecord& t : gTimers) {
        // Unsigned subtraction survives the 32-bit clock wrapping: last 0xFFFFFFF0 and now 0x10
        // differ by 0x20 = 32 ms.
        if (uint32_t(now - t.last) >= t.period) {
            t.last = now;
            Post(t.window, kMsgTimer, t.id, reinterpret_cast<intptr_t>(t.proc));
            return;  // one timer message at a time, as a low-priority message
        }
    }
}

}  // namespace

// Refilling only when empty means queued messages always go out before new events are polled.
bool PeekMessage(Message* message, bool remove) {
    if (gQueue.empty()) {
        DeliverScriptEvents(false);
        DrainWindowSystem();
    }
    if (gQueue.empty()) PostDueTimers();
    if (gQueue.empty()) {
        Window* w = CurrentWindow();
        // A second empty look in one frame while minimised means the engine is waiting
        // for the window to come back: the script's next event is due then.
        if (w && w->minimised && !gSeam.script.empty()) {
            // The first empty look in a frame only records the frame; a second in the same frame
            // delivers the next scripted event with true.
            if (gSeam.idleFrame == gSeam.frame) {
                DeliverScriptEvents(true);
                DrainWindowSystem();
            } else {
                gSeam.idleFrame = gSeam.frame;
            }
        }
    }
    if (gQueue.empty()) return false;
    *message = gQueue.front();
    // Without remove, the message stays at the front for the next look.
    if (remove) gQueue.pop_front();
    return true;
}

// Shift comes from SDL's current modifier state, not from the message. The character is pushed to
// the front, so it is taken before anything already waiting.
void TranslateMessage(const Message& m) {
    if (m.message != kMsgKeyDown) return;
    uint32_t vk = uint32_t(m.wParam);
    char c = 0;
    bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
    // Example: vk 65 gives 'a' (97) without Shift and 'A' with it; shifted digits give no
    // character.
    if (vk >= 'A' && vk <= 'Z')
        c = char(shift ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9' && !shift)
        c = char(vk);
    else if (vk == 32 || vk == 13 || vk == 8 || vk == 27 || vk == 9)
        c = char(vk);
    if (c) gQueue.push_front(Message{m.window, kMsgChar, uintptr_t(uint8_t(c)), m.lParam});
}

intptr_t DispatchMessage(const Message& m) {
    // A timer message carrying a callback runs it with the current time, even when its window is
    // no longer current.
    if (m.message == kMsgTimer && m.lParam) {
        auto proc = reinterpret_cast<TimerProc>(m.lParam);
        proc(m.window, m.message, m.wParam, Milliseconds());
        return 0;
    }
    // Messages for any window but the current one, and windowless quit messages, are answered 0
    // without a call.
    if (!m.window || m.window != CurrentWindow() || !m.window->proc) return 0;
    return m.window->proc(m.window, m.message, m.wParam, m.lParam);
}

intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!window || !window->proc) return 0;
    return window->proc(window, message, wParam, lParam);
}

void PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Post(window, message, wParam, lParam);
}

bool TerminationRequested() { return gTerminationRequested; }

void PostQuitMessage(int exitCode) { Post(nullptr, kMsgQuit, uintptr_t(exitCode), 0); }

intptr_t DefaultWindowProc(Window*, uint32_t, uintptr_t, intptr_t) { return 0; }

bool SetTimer(Window* window, uintptr_t id, uint32_t periodMs, TimerProc proc) {
    if (!window || periodMs == 0) return false;
    uint32_t now = Milliseconds();
    // The same id on the same window is overwritten and restarts from now; otherwise a record is
    // appended.
    for (TimerRecord& t : gTimers)
        if (t.window == window && t.id == id) {
            t = TimerRecord{window, id, periodMs, proc, now};
            return true;
        }
    gTimers.push_back(TimerRecord{window, id, periodMs, proc, now});
    return true;
}

bool KillTimer(Window* window, uintptr_t id) {
    bool found = false;
    for (auto it = gTimers.begin(); it != gTimers.end();) {
        if (it->window == window && it->id == id) {
            it = gTimers.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    // Timer messages already queued for the id go too, so none arrives after KillTimer.
    for (auto it = gQueue.begin(); it != gQueue.end();)
        it = it->window == window && it->message == kMsgTimer && it->wParam == id ? gQueue.erase(it) : it + 1;
    return found;
}

MouseActivity TakeMouseActivity() {
    MouseActivity m = gMouse;
    // Motion and wheel are deltas and are reset; buttons are held state and stay.
    gMouse.dx = gMouse.dy = gMouse.wheel = 0;
    return m;
}

void FlushMessages() {
    gQueue.clear();
    // Unlike TakeMouseActivity, this drops the held buttons too, along with SDL's pending events.
    gMouse = MouseActivity{};
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void ForgetWindow(Window* window) {
    for (auto it = gTimers.begin(); it != gTimers.end();) it = it->window == window ? gTimers.erase(it) : it + 1;
    for (auto it = gQueue.begin(); it != gQueue.end();) it = it->window == window ? gQueue.erase(it) : it + 1;
}

}  // namespace os
