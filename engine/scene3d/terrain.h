#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// Terrains by handle (from 1): square height fields of 512 by 512 samples, drawn with a
/// colour texture, a grey light map and a detail texture, culled against the camera.
/// Operations on a handle that names no terrain do nothing and read as 0.

/// Loads a terrain from a 512 by 512 24-bit bitmap height map (blue byte times heightScale)
/// and a 256 by 256 light map ("white" for none), reaching from -scale to +scale in x and
/// z; returns its handle, or 0 when the height map is missing or unreadable. A light map that cannot be
/// read leaves the terrain unlit (white), with a standard-error line.
int32_t LoadTerrain(const String& heightFile, const String& lightFile, float scale, float heightScale);
/// A flat, unlit terrain from -scale to +scale in x and z; returns its handle, or 0 for a
/// scale that is not a positive number (the second argument is not used).
int32_t CreateFlatTerrain(float scale, float unused = 0);
/// Loads the colour and detail textures; returns 1 when the detail texture loaded, 0 when not.
int32_t SetTerrainTextures(int32_t handle, const String& colourFile, const String& detailFile);
/// Draws the patches the current camera can see.
void DrawTerrain(int32_t handle);
/// The terrain's height at (x, z), bilinear between samples (the field repeats).
float GetTerrainHeight(int32_t handle, float x, float z);
/// True when the segment from `from` to `to` (three reals each) crosses the terrain's surface.
bool TerrainSegmentHit(int32_t handle, const float* from, const float* to);
/// Frees the terrain and its handle.
void FreeTerrain(int32_t handle);
