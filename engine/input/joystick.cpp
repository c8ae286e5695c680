/*
 * Answers joystick queries from the states that the polling code last stored. Every query goes
 * through StateOf, which turns an index that is out of range or has a null device into null, so
 * each getter then returns its absent value. The analogue axes are mapped from the raw 0 to 65535
 * range either onto a float from -1 to +1 or onto a three-way direction. Releases are detected
 * through one latch in the shared input state, used by all controllers and buttons alike.
 */
#include "engine/input/joystick.h"

#include "engine/frame/frame_update.h"
#include "engine/input/input_state.h"
#include "engine/input/release_latch.h"

namespace {

// The state of joystick joy, or null when there is no such entry or it is empty.
const input::JoystickState* StateOf(int joy) {
    const InputState& in = gInput;
    // The state vector is indexed directly, which relies on it staying as long as the device
    // vector.
    if (joy < 0 || joy >= static_cast<int>(in.joysticks.size())) return nullptr;
    if (!in.joysticks[joy]) return nullptr;
    return &in.joystickStates[joy];
}

bool ButtonByteDown(const input::JoystickState* state, int button) {
    // Buttons are 1-based, so button n reads byte n - 1; its high bit means down.
    if (!state || button < 1 || button > input::kJoystickButtons) return false;
    return (state->buttons[button - 1] & 0x80) != 0;
}

// Raw 0 gives -1.0, 65535 gives +1.0, and the centre value 32767 gives about -0.00002.
float AxisValue(int32_t axis) { return (static_cast<float>(axis) - 32767.5f) / 32767.5f; }

// Integer arithmetic truncating toward zero: only the two ends of the range give -1
// or +1, which suits digital pads.
float AxisDirection(int32_t axis) { return static_cast<float>((axis - 32767) / 32767); }

}  // namespace

int GetJoystickCount() { return static_cast<int>(gInput.joysticks.size()); }

String GetJoystickName(int joy) {
    if (!StateOf(joy)) return String();
    return String(gInput.joystickInstances[joy].instanceName);
}

int GetJoystickType(int joy) {
    if (!StateOf(joy)) return 0;
    // Only the low byte of the device type is compared.
    switch (gInput.joystickInstances[joy].deviceType & 0xFF) {
    case input::kDeviceTypeGamepad: return 1;
    case input::kDeviceTypeJoystick:
    case input::kDeviceTypeDriving:
    case input::kDeviceTypeFlight: return 2;
    default: return 0;
    }
}

bool IsJoystickButtonDown(int button, int joy) { return ButtonByteDown(StateOf(joy), button); }

bool IsJoystickButtonReleased(int button, int joy) {
    const input::JoystickState* state = StateOf(joy);
    // Invalid arguments return before the shared latch is touched.
    if (!state || button < 1 || button > input::kJoystickButtons) return false;
    return TakeReleaseEdge(ButtonByteDown(state, button), gInput.joystickReleaseLatch);
}

int GetJoystickButton(int joy) {
    const input::JoystickState* state = StateOf(joy);
    // With a null state the loop never runs, so the result is 0.
    for (int button = 1; state && button <= input::kJoystickButtons; ++button) {
        if (ButtonByteDown(state, button)) return button;
    }
    return 0;
}

int WaitJoystickRelease(int joy) {
    // Stops when no button is down or the frame update returns false; either way the result is 0.
    while (GetJoystickButton(joy) != 0) {
        if (!UpdateFrame()) break;
    }
    return 0;
}

float GetJoystickX(int joy) {
    const input::JoystickState* s = StateOf(joy);
    return s ? AxisValue(s->x) : 0.0f;
}
float GetJoystickY(int joy) {
    const input::JoystickState* s = StateOf(joy);
    return s ? AxisValue(s->y) : 0.0f;
}
float GetJoystickZ(int joy) {
    const input::JoystickState* s = StateOf(joy);
    return s ? AxisValue(s->z) : 0.0f;
}
// Raw 0 gives (0 - 32767) / 32767 = -1; 65534 and 65535 both give +1; raw 1 gives -32766 / 32767,
// which truncates to 0.
float GetJoystickXDir(int joy) {
    const input::JoystickState* s = StateOf(joy);
    return s ? AxisDirection(s->x) : 0.0f;
}
float GetJoystickYDir(int joy) {
    const input::JoystickState* s = StateOf(joy);
    return s ? AxisDirection(s->y) : 0.0f;
}
float GetJoystickZDir(int joy) {
    const input::JoystickState* s = StateOf(joy);
    return s ? AxisDirection(s->z) : 0.0f;
}

uint32_t GetJoystickPOV(int joy) {
    const input::JoystickState* s = StateOf(joy);
    return s ? s->pov[0] : 0;
}
