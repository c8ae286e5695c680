#pragma once

// Key-state table, key queue, cursor, mouse and joystick devices.
// Owned by this subsystem; fields are added as its operations need them.
struct InputState {
};
