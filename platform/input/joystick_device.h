#pragma once
#include <cstdint>

namespace input {

// Device types, as the low byte of an instance's type.
constexpr uint32_t kDeviceTypeJoystick = 0x14;
constexpr uint32_t kDeviceTypeGamepad = 0x15;
constexpr uint32_t kDeviceTypeDriving = 0x16;
constexpr uint32_t kDeviceTypeFlight = 0x17;

constexpr int kJoystickButtons = 128;
constexpr uint32_t kPovCentred = 0xFFFFFFFFu;

// One game controller found by enumeration.
struct JoystickInstance {
    int32_t id = -1;  // stays the same for as long as the controller is plugged in
    uint32_t deviceType = 0;
    char instanceName[260] = {};
    char productName[260] = {};
};

// A controller's state: axes in 0..65535 (32767 or 32768 at rest), the first
// point-of-view hat in hundredths of a degree clockwise from north (kPovCentred when
// centred), and button bytes with the high bit set while held.
struct JoystickState {
    int32_t x = 0, y = 0, z = 0;
    int32_t rx = 0, ry = 0, rz = 0;
    int32_t sliders[2] = {};
    uint32_t pov[4] = {};
    uint8_t buttons[kJoystickButtons] = {};
    int32_t extended[24] = {};  // velocity, acceleration and force axes: not reported
};
static_assert(sizeof(JoystickState) == 272, "the controller state keeps its 272-byte layout");

enum class JoystickResult { Ok, NotAttached, InputLost };

struct Joystick;

bool InitJoysticks();  // false when the system has no controller support
void ShutdownJoysticks();

// Attached controllers in the system's order; at most max are written. Answers the
// number written.
int EnumerateJoysticks(JoystickInstance* out, int max);
// Number of controllers attached now, to notice ones plugged in later.
int AttachedJoystickCount();

// Null when the controller is gone or cannot be opened.
Joystick* OpenJoystick(const JoystickInstance& instance);
void CloseJoystick(Joystick* joystick);  // null is harmless
bool IsAttached(Joystick* joystick);

JoystickResult PollJoystick(Joystick* joystick);
JoystickResult ReadJoystick(Joystick* joystick, JoystickState* state);
JoystickResult AcquireJoystick(Joystick* joystick);

}  // namespace input
