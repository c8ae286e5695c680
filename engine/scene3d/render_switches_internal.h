#pragma once

#include "engine/scene3d/render_switches.h"
#include "platform/gfx/device.h"

// The scene's projection: the last SetProjection, else near 1 and far 1000.
gfx::Matrix SceneProjection();
