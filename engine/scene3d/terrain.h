#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/scene3d/terrain_quadtree.h"
#include "engine/text/kx_string.h"
#include "platform/gfx/device.h"

// A 512 x 512 height field drawn patch by patch through its quadtree, with a colour
// texture modulated by the light map and a detail texture.
struct Terrain {
    TerrainNode root;
    float cellSize = 1;
    gfx::Texture* colourTexture = nullptr;
    gfx::Texture* detailTexture = nullptr;
    std::vector<float> heights;  // heights[x + z * 512]
    gfx::IndexBuffer* indexBuffer = nullptr;  // the patch strip, shared by every patch
    gfx::Matrix matrix{};  // identity

    ~Terrain();
};

// Terrains by handle (from 1). A missing or unreadable height map gives 0; a light map
// that cannot be read leaves the terrain unlit (white), with a standard-error line.
int32_t LoadTerrain(const String& heightFile, const String& lightFile, float scale, float heightScale);
int32_t CreateFlatTerrain(float scale, float unused = 0);
// Loads both textures; the second load's success (1) or failure (0).
int32_t SetTerrainTextures(int32_t handle, const String& colourFile, const String& detailFile);
void DrawTerrain(int32_t handle);
float GetTerrainHeight(int32_t handle, float x, float z);
// from and to are three reals each.
bool TerrainSegmentHit(int32_t handle, const float* from, const float* to);
void FreeTerrain(int32_t handle);

// Engine shutdown: every terrain freed, handles start again from 1.
void FreeAllTerrains();
// Patches drawn by the last DrawTerrain (for tests and the benchmark).
int32_t LastTerrainPatchCount();
