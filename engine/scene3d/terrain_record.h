#pragma once
#include <vector>

#include "engine/scene3d/terrain_quadtree.h"
#include "platform/gfx/device.h"

// A 512 x 512 height field drawn patch by patch through its quadtree, with a colour
// texture modulated by the light map and a detail texture.
struct Terrain {
    TerrainNode root;
    float cellSize = 1;
    gfx::Texture* colourTexture = nullptr;
    gfx::Texture* detailTexture = nullptr;
    std::vector<float> heights;               // heights[x + z * 512]
    gfx::IndexBuffer* indexBuffer = nullptr;  // the patch strip, shared by every patch
    gfx::Matrix matrix{};                     // identity

    ~Terrain();
};
