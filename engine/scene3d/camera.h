#pragma once
#include <cstdint>

#include "engine/scene3d/frustum.h"

// The frustum of the current camera as its last update cut it; null before any camera
// was chosen.
const Frustum* CurrentCameraFrustum();
