#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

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
