#pragma once

// The sound registry and the sound device.
// Owned by this subsystem; fields are added as its operations need them.
struct AudioState {
};
