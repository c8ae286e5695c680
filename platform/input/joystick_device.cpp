/*
 * Maps SDL's joystick layer onto the engine's controller interface. Enumeration fills
 * JoystickInstance records keyed by SDL instance id, and OpenJoystick looks that id up again among
 * the attached devices and wraps the SDL handle. PollJoystick then ReadJoystick report axes, hats
 * and buttons in the engine's ranges. Until InitJoysticks succeeds the attached count is 0, so
 * enumeration and opening find nothing. Every per-handle call checks attachment first and answers
 * NotAttached for a null or unplugged controller.
 */
#include "platform/input/joystick_device.h"

#include <SDL.h>

#include <cstring>
#include "platform/os/sdl_error.h"

namespace input {

// Heap wrapper made only by OpenJoystick and freed by CloseJoystick.
struct Joystick {
    SDL_Joystick* sdl = nullptr;
};

namespace {

// A device SDL knows as a game controller is a gamepad whatever joystick type it reports.
uint32_t DeviceTypeOf(int index) {
    if (SDL_IsGameController(index)) return kDeviceTypeGamepad;
    switch (SDL_JoystickGetDeviceType(index)) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return kDeviceTypeGamepad;
    case SDL_JOYSTICK_TYPE_WHEEL: return kDeviceTypeDriving;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
    case SDL_JOYSTICK_TYPE_THROTTLE: return kDeviceTypeFlight;
    default: return kDeviceTypeJoystick;
    }
}

// SDL axes run -32768..32767; the engine expects 0..65535.
int32_t AxisOf(SDL_Joystick* joystick, int axis) {
    // An axis the device lacks reads 32767, a rest value.
    if (axis >= SDL_JoystickNumAxes(joystick)) return 32767;
    // Shifting by 32768 maps -32768 to 0, 0 to 32768 and 32767 to 65535.
    return static_cast<int32_t>(SDL_JoystickGetAxis(joystick, axis)) + 32768;
}

uint32_t PovOf(SDL_Joystick* joystick, int hat) {
    // A missing hat reads centred; the angles below are hundredths of a degree, so RIGHTDOWN's
    // 13500 is 135 degrees.
    if (hat >= SDL_JoystickNumHats(joystick)) return kPovCentred;
    switch (SDL_JoystickGetHat(joystick, hat)) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
    }
}

void CopyName(char* out, const char* name) {
    if (!name) name = "";
    // strncpy leaves no terminator when the name fills 259 characters, so one is written at the
    // last slot of the 260-byte field.
    std::strncpy(out, name, 259);
    out[259] = '\0';
}

}  // namespace

bool InitJoysticks() {
    // Calling this again after a successful start is harmless; the game controller subsystem is
    // started too because DeviceTypeOf asks SDL_IsGameController.
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) return true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) return true;
    os::SetLastSdlError("cannot start the game controllers");
    return false;
}

void ShutdownJoysticks() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

int AttachedJoystickCount() {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
    int n = SDL_NumJoysticks();
    // SDL reports errors as a negative count, which becomes 0.
    return n < 0 ? 0 : n;
}

int EnumerateJoysticks(JoystickInstance* out, int max) {
    int count = 0;
    int attached = AttachedJoystickCount();
    for (int i = 0; i < attached && count < max; ++i) {
        JoystickInstance& instance = out[count];
        instance = JoystickInstance{};
        instance.id = SDL_JoystickGetDeviceInstanceID(i);
        // The reset slot is not counted, so the next device overwrites it.
        if (instance.id < 0) continue;
        instance.deviceType = DeviceTypeOf(i);
        CopyName(instance.instanceName, SDL_JoystickNameForIndex(i));
        // Both names come from the same SDL name.
        CopyName(instance.productName, SDL_JoystickNameForIndex(i));
        ++count;
    }
    return count;
}

Joystick* OpenJoystick(const JoystickInstance& instance) {
    int attached = AttachedJoystickCount();
    for (int i = 0; i < attached; ++i) {
        // The match is by instance id, because the device's index may have changed since
        // enumeration.
        if (SDL_JoystickGetDeviceInstanceID(i) != instance.id) continue;
        SDL_Joystick* sdl = SDL_JoystickOpen(i);
        if (!sdl) {
            os::SetLastSdlError("cannot open the game controller");
            return nullptr;
        }
        return new Joystick{sdl};
    }
    return nullptr;
}

void CloseJoystick(Joystick* joystick) {
    if (!joystick) return;
    // After the subsystem has shut down, the handle is only freed.
    if (joystick->sdl && SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickClose(joystick->sdl);
    delete joystick;
}

bool IsAttached(Joystick* joystick) { return joystick && joystick->sdl && SDL_JoystickGetAttached(joystick->sdl); }

JoystickResult AcquireJoystick(Joystick* joystick) {
    // Acquisition keeps no state and only reports attachment.
    return IsAttached(joystick) ? JoystickResult::Ok : JoystickResult::NotAttached;
}

JoystickResult PollJoystick(Joystick* joystick) {
    if (!IsAttached(joystick)) return JoystickResult::NotAttached;
    // Refreshes the state of every open joystick, which ReadJoystick then reads.
    SDL_JoystickUpdate();
    return JoystickResult::Ok;
}

JoystickResult ReadJoystick(Joystick* joystick, JoystickState* state) {
    if (!state || !IsAttached(joystick)) return JoystickResult::NotAttached;
    SDL_Joystick* sdl = joystick->sdl;
    state->x = AxisOf(sdl, 0);
    state->y = AxisOf(sdl, 1);
    state->z = AxisOf(sdl, 2);
    state->rx = AxisOf(sdl, 3);
    state->ry = AxisOf(sdl, 4);
    state->rz = AxisOf(sdl, 5);
    state->sliders[0] = AxisOf(sdl, 6);
    state->sliders[1] = AxisOf(sdl, 7);
    for (int hat = 0; hat < 4; ++hat) state->pov[hat] = PovOf(sdl, hat);
    int buttons = SDL_JoystickNumButtons(sdl);
    for (int b = 0; b < kJoystickButtons; ++b) {
        state->buttons[b] = (b < buttons && SDL_JoystickGetButton(sdl, b)) ? 0x80 : 0x00;
    }
    return JoystickResult::Ok;
}

}  // namespace input
