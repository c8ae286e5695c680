#pragma once
#include <cstdint>
#include <vector>

#include "engine/scene3d/frustum.h"
#include "engine/scene3d/terrain_record.h"
#include "engine/scene3d/texture_cache.h"
#include "engine/util/handle_slots.h"
#include "platform/gfx/device.h"

struct Surface;

constexpr int32_t kLightSlots = 7;

// A transparent surface waiting for the alpha pass, with the world matrix it was met with.
struct AlphaNode {
    const Surface* surface = nullptr;
    gfx::Matrix world{};
};

// Meshes' shared textures, cameras, lights, the alpha list, the 3D switches and the
// terrain registry.
struct RenderWorldState {
    TextureCache textures;
    gfx::VertexDeclaration* tweenDeclaration = nullptr;
    // Texture transform of environment-mapped stages: camera-space normal (x, y) to
    // sphere-map coordinates (0.5 + x / 2, 0.5 - y / 2).
    gfx::Matrix environmentMatrix{{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 0, 1}}};
    int32_t depthTest = 1;
    // Surfaces are lit except while the sky is drawn.
    int32_t surfaceLighting = 1;

    // Light entity handles by slot; a light's device index is its slot, so indices stay
    // unique however lights are freed.
    int32_t lightSlots[kLightSlots] = {};
    int32_t lightCount = 0;

    // Camera entity handles in creation order; currentCamera indexes this list (-1: none).
    std::vector<int32_t> cameras;
    int32_t currentCamera = -1;
    // The projection the frustum is cut from; perspective with near 1 and far 1000 until
    // SetProjection is called.
    gfx::Matrix projection{};
    bool projectionSet = false;

    // Deepest first.
    std::vector<AlphaNode> alphaList;

    HandleSlots<Terrain> terrains;
    int32_t terrainPatchesDrawn = 0;
};
