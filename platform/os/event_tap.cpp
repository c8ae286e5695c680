/*
 * Turns SDL events into test ScriptEvents for a single process-wide tap. SetEventTap installs an
 * SDL event watch, and the watch converts each event it sees, passing those that convert to the
 * tap with its data pointer. Replacing a tap first removes the watch and releases the event
 * subsystem the previous tap held.
 */
#include "platform/os/event_tap.h"

#include <SDL.h>

#include "platform/os/messages.h"
#include "platform/os/window_internal.h"

namespace os {

namespace {

EventTap gTap = nullptr;
void* gTapData = nullptr;

bool ToScriptEvent(const SDL_Event& e, test::ScriptEvent& out) {
    using test::EventKind;
    Window* w = CurrentWindow();
    // Each event is stamped with the frame it arrives in.
    out.frame = FrameNumber();
    out.a = out.b = 0;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        uint32_t vk = VirtualKeyOfScancode(e.key.keysym.scancode);
        // Keys with no virtual-key mapping are dropped.
        if (!vk) return false;
        out.kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
        out.a = int(vk);
        // b marks auto-repeat, and only on key-down.
        out.b = e.type == SDL_KEYDOWN && e.key.repeat ? 1 : 0;
        return true;
    }
    case SDL_MOUSEMOTION:
        if (!w || e.motion.windowID != w->id) return false;
        out.kind = EventKind::MouseMove;
        WindowToBackBuffer(w, e.motion.x, e.motion.y, &out.a, &out.b);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Only SDL buttons 1 to 3 (left, middle, right) pass.
        if (e.button.button < SDL_BUTTON_LEFT || e.button.button > SDL_BUTTON_RIGHT) return false;
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp;
        out.a = e.button.button;
        return true;
    case SDL_MOUSEWHEEL:
        out.kind = EventKind::MouseWheel;
        // A flipped wheel is negated, so a positive a always means the same physical direction; a
        // zero step is dropped.
        out.a = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        return out.a != 0;
    case SDL_WINDOWEVENT:
        if (!w || e.window.windowID != w->id || e.window.event != SDL_WINDOWEVENT_CLOSE) return false;
        out.kind = EventKind::Close;
        return true;
    case SDL_QUIT: out.kind = EventKind::Close; return true;
    }
    return false;
}

int Watch(void*, SDL_Event* event) {
    test::ScriptEvent tapped;
    if (gTap && ToScriptEvent(*event, tapped)) gTap(tapped, gTapData);
    return 0;
}

}  // namespace

void SetEventTap(EventTap tap, void* data) {
    if (gTap) {
        // Balances the InitSubSystem made when the previous tap was set.
        SDL_DelEventWatch(Watch, nullptr);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    gTap = tap;
    gTapData = data;
    if (gTap) {
        // Held for as long as the tap is set: the event layer forgets its watches when it
        // stops, as it does when the last window goes.
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        SDL_AddEventWatch(Watch, nullptr);
    }
}

}  // namespace os
