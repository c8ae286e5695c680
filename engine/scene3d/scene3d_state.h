#pragma once

// 3D entities, cameras and lights.
// Owned by this subsystem; fields are added as its operations need them.
struct Scene3DState {
};
