#pragma once

// Device, display modes, render-state cache, image registry and lock copy.
// Owned by this subsystem; fields are added as its operations need them.
struct GraphicsState {
};
