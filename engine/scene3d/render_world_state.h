#pragma once
#include <cstdint>

#include "engine/scene3d/texture_cache.h"

// Meshes' shared textures, cameras, lights, the alpha list, the 3D switches and the
// terrain registry. Fields are added as the operations need them.
struct RenderWorldState {
    TextureCache textures;
};
