#pragma once

// Window, message pump, timing and debug-log globals.
// Owned by this subsystem; fields are added as its operations need them.
struct FrameState {
};
