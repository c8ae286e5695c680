#pragma once
#include <cstdint>

#include "engine/scene3d/terrain.h"

// Engine shutdown: every terrain freed, handles start again from 1.
void FreeAllTerrains();
// Patches drawn by the last DrawTerrain (for tests and the benchmark).
int32_t LastTerrainPatchCount();
