#pragma once
#include <cstdint>
#include <vector>

#include "platform/input/joystick_device.h"
#include "platform/input/mouse_device.h"

// The most game controllers the engine keeps track of.
constexpr int kMaxJoysticks = 100;

// Key-state table, key queue, cursor, mouse and joystick devices.
struct InputState {
    // Keyboard, fed by the window procedure.
    uint8_t keyState[256] = {};
    uint32_t keyQueue[256] = {};
    uint32_t keyRead = 0;
    uint32_t keyWrite = 0;
    // A key that goes down and up again within one frame's message pump is a tap: the frame
    // that follows still sees it once through IsKeyHit. Frame stamps, 0 for none.
    uint64_t keyDownFrame[256] = {};
    uint64_t keyTapFrame[256] = {};

    // Cursor position in client pixels: the last mouse move or SetMousePosition.
    int32_t cursorX = 0;
    int32_t cursorY = 0;

    // Mouse, polled once per frame.
    input::Mouse* mouse = nullptr;
    input::MouseState mouseState;
    uint32_t mouseButtons = 0;
    int32_t wheelTotal = 0;
    bool mouseReleaseLatch = false;

    // Game controllers in the order they were found; a null device is an entry whose
    // controller reported itself not attached.
    bool joysticksReady = false;
    std::vector<input::JoystickInstance> joystickInstances;
    std::vector<input::Joystick*> joysticks;
    std::vector<input::JoystickState> joystickStates;
    int attachedSeen = 0;
    bool joystickReleaseLatch = false;

    bool ready = false;  // set up by the engine start-up
};

// Reached only by this subsystem's own code; the others call its functions.
extern InputState gInput;
