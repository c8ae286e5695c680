#pragma once
#include <cstdint>

namespace input {

// The mouse as the engine polls it: motion and wheel since the previous read, and
// eight button bytes whose high bit is set while the button is held.
struct MouseState {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t wheel = 0;
    uint8_t buttons[8] = {};
};
static_assert(sizeof(MouseState) == 20, "the mouse state keeps its 20-byte layout");

// One notch of the wheel, in the units the wheel total counts.
constexpr int32_t kWheelUnitsPerNotch = 120;

// Result of a read or acquire.
enum class DeviceResult { Ok, NotAcquired, InputLost };

struct Mouse;

// Null when the system has no pointer to read.
Mouse* CreateMouse();
void ReleaseMouse(Mouse* mouse);  // null is harmless

// Reads what happened since the previous read. Fails while the program's window is not
// in the foreground (the state is then left untouched).
DeviceResult ReadMouse(Mouse* mouse, MouseState* state);
DeviceResult AcquireMouse(Mouse* mouse);
void UnacquireMouse(Mouse* mouse);

}  // namespace input
