#pragma once
#include <cstdint>

#include "platform/os/window.h"

namespace os {

// Message numbers, with the values the engine's window procedure switches on.
constexpr uint32_t kMsgActivate = 0x0006;
constexpr uint32_t kMsgPaint = 0x000F;
constexpr uint32_t kMsgClose = 0x0010;
constexpr uint32_t kMsgQuit = 0x0012;
constexpr uint32_t kMsgSetCursor = 0x0020;
constexpr uint32_t kMsgKeyDown = 0x0100;
constexpr uint32_t kMsgKeyUp = 0x0101;
constexpr uint32_t kMsgChar = 0x0102;
constexpr uint32_t kMsgTimer = 0x0113;
constexpr uint32_t kMsgMouseMove = 0x0200;

// Activation states (low 16 bits of an activate message's wParam; the high 16 bits
// are non-zero when the window is minimised).
constexpr uint32_t kInactive = 0;
constexpr uint32_t kActive = 1;
constexpr uint32_t kClickActive = 2;

struct Message {
    Window* window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Looks for a waiting message: first turns pending window-system events, due timers
// and due scripted events into messages. With remove set the message is taken.
bool PeekMessage(Message* message, bool remove);
// Key-down messages of printable keys also queue a character message.
void TranslateMessage(const Message& message);
// Hands the message to its window's procedure (a timer message with a callback runs
// the callback instead); answers the procedure's result.
intptr_t DispatchMessage(const Message& message);
// Runs the window procedure at once, outside the queue.
intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int exitCode);
// True once the process has been asked to end (SIGTERM, SIGINT): unlike a window's close
// request, which ends one screen, this stays set so every screen ends in turn.
bool TerminationRequested();
// Answer for messages the window procedure leaves alone.
intptr_t DefaultWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A periodic timer on a window, delivered as a timer message through the queue when
// its period has passed on the millisecond clock. Setting an id again restarts it.
using TimerProc = void (*)(Window* window, uint32_t message, uintptr_t id, uint32_t time);
bool SetTimer(Window* window, uintptr_t id, uint32_t periodMs, TimerProc proc);
bool KillTimer(Window* window, uintptr_t id);

// Mouse activity seen by the pump since the last call, for the input devices: motion
// in window pixels, wheel in notches, and the buttons now held (bit 0 left, 1 right,
// 2 middle, 3 and 4 the side buttons).
struct MouseActivity {
    int dx = 0, dy = 0, wheel = 0;
    uint32_t buttons = 0;
};
MouseActivity TakeMouseActivity();

// Windows virtual-key code of a keyboard scancode (SDL numbering), 0 when unmapped.
uint32_t VirtualKeyOfScancode(int scancode);
// The scancode that produces a virtual-key code, 0 when none.
int ScancodeOfVirtualKey(uint32_t virtualKey);

}  // namespace os
