#pragma once

#include "engine/scene3d/entity_registry.h"
#include "engine/scene3d/render_world_state.h"

// 3D entities, cameras and lights.
// Owned by this subsystem; fields are added as its operations need them.
struct Scene3DState {
    RenderWorldState world;
    EntityRegistry entities;
};

extern Scene3DState gScene3D;
