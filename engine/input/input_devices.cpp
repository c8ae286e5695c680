/*
 * Opens the mouse and game controllers at start-up, reads them once per frame and closes them at
 * shutdown. Controllers live in three parallel vectors (instance, device, last state) that
 * OpenJoystickEntry always grows together, so one index addresses all three. A controller that
 * reports itself not attached keeps its slot with a null device, which the readers skip.
 * PollInputDevices reads the mouse, adds its wheel movement to a running total, rebuilds the
 * button mask and then adds newly plugged controllers before reading all of them. SetupInput has
 * to run before polling, and ShutdownInput empties everything again.
 */
#include "engine/input/input_devices.h"

#include <algorithm>

#include "engine/input/input_state.h"
#include "engine/input/joystick.h"

namespace {

void OpenJoystickEntry(const input::JoystickInstance& instance) {
    InputState& in = gInput;
    // The entry is appended even when the device is null, so the three vectors stay the same
    // length.
    input::Joystick* device = input::OpenJoystick(instance);
    if (device && !input::IsAttached(device)) {
        input::CloseJoystick(device);
        device = nullptr;
    }
    if (device) input::AcquireJoystick(device);
    in.joystickInstances.push_back(instance);
    in.joysticks.push_back(device);
    in.joystickStates.push_back(input::JoystickState{});
}

// Controllers plugged in after start-up are appended, so the indices of those already
// known never change.
void AppendNewJoysticks() {
    InputState& in = gInput;
    // Enumeration runs again only when the attached count differs from the last count seen; for
    // example, going from 2 to 3 triggers it, while an unchanged 2 returns at once.
    int attached = input::AttachedJoystickCount();
    if (attached == in.attachedSeen) return;
    in.attachedSeen = attached;
    input::JoystickInstance found[kMaxJoysticks];
    int count = input::EnumerateJoysticks(found, kMaxJoysticks);
    // The table as a whole is capped at kMaxJoysticks entries, including those added at start-up.
    for (int i = 0; i < count && static_cast<int>(in.joysticks.size()) < kMaxJoysticks; ++i) {
        // Controllers are matched by id, so an entry that already exists, including one with a
        // null device, is never opened a second time.
        bool known = std::any_of(in.joystickInstances.begin(), in.joystickInstances.end(),
                                 [&](const input::JoystickInstance& j) { return j.id == found[i].id; });
        if (!known) OpenJoystickEntry(found[i]);
    }
}

// Reads one controller; a failed read is retried once after re-acquiring.
void ReadJoystickEntry(size_t index, bool readAgainAfterFailure) {
    InputState& in = gInput;
    input::Joystick* device = in.joysticks[index];
    if (!device) return;
    input::PollJoystick(device);
    if (input::ReadJoystick(device, &in.joystickStates[index]) == input::JoystickResult::Ok) return;
    // Re-acquiring repeats for as long as the input is reported lost; any other result ends the
    // loop.
    while (input::AcquireJoystick(device) == input::JoystickResult::InputLost) {}
    if (readAgainAfterFailure) input::ReadJoystick(device, &in.joystickStates[index]);
}

void ReadMouseDevice() {
    InputState& in = gInput;
    if (!in.mouse) return;  // a mouse that could not be made delivers nothing
    if (input::ReadMouse(in.mouse, &in.mouseState) != input::DeviceResult::Ok) {
        while (input::AcquireMouse(in.mouse) == input::DeviceResult::InputLost) {}
        input::ReadMouse(in.mouse, &in.mouseState);
    }
}

}  // namespace

void SetupInput() {
    InputState& in = gInput;
    // The mouse may come back null; ReadMouseDevice then leaves mouseState as it is.
    in.mouse = input::CreateMouse();
    if (in.mouse) input::AcquireMouse(in.mouse);

    // Emptying the vectors first means a repeated SetupInput does not keep entries from an earlier
    // run.
    in.joystickInstances.clear();
    in.joysticks.clear();
    in.joystickStates.clear();
    // If the controller system fails to start, no controllers are opened and both poll functions
    // skip them.
    in.joysticksReady = input::InitJoysticks();
    if (in.joysticksReady) {
        input::JoystickInstance found[kMaxJoysticks];
        int count = input::EnumerateJoysticks(found, kMaxJoysticks);
        for (int i = 0; i < count; ++i) OpenJoystickEntry(found[i]);
        // Recording the count now keeps the first poll from enumerating again unless the count has
        // changed.
        in.attachedSeen = input::AttachedJoystickCount();
    }
    in.ready = true;
}

void ShutdownInput() {
    InputState& in = gInput;
    if (in.mouse) {
        input::UnacquireMouse(in.mouse);
        input::ReleaseMouse(in.mouse);
        in.mouse = nullptr;
    }
    for (input::Joystick*& device : in.joysticks) {
        input::CloseJoystick(device);
        device = nullptr;
    }
    in.joysticks.clear();
    in.joystickStates.clear();
    in.joystickInstances.clear();
    // The controller system is shut down only when it was started.
    if (in.joysticksReady) input::ShutdownJoysticks();
    in.joysticksReady = false;
    in.attachedSeen = 0;
    in.ready = false;
}

void PollInputDevices() {
    InputState& in = gInput;
    // The mask is rebuilt from the device on every poll, so a cleared mask lasts only until the
    // next frame.
    in.mouseButtons = 0;
    ReadMouseDevice();
    in.wheelTotal += in.mouseState.wheel;
    // The high bit of each button byte means down, and button i sets bit i; for example,
    // buttons[1] = 0x80 gives a mask of 2.
    for (int i = 0; i < 8; ++i) {
        if (in.mouseState.buttons[i] & 0x80) in.mouseButtons |= 1u << i;
    }
    if (in.joysticksReady) {
        // New controllers are appended before the read loop, so a controller plugged in now is
        // read in this same frame.
        AppendNewJoysticks();
        for (size_t j = 0; j < in.joysticks.size(); ++j) ReadJoystickEntry(j, true);
    }
}

void PollJoysticks() {
    InputState& in = gInput;
    if (!in.joysticksReady) return;
    // Outside the frame update a failed read is only followed by re-acquiring.
    for (size_t j = 0; j < in.joysticks.size(); ++j) ReadJoystickEntry(j, false);
}
