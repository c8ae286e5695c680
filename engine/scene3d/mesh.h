#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// Meshes: the 3D entities with geometry, made of surfaces each with a material and up to
/// two textures. Operations on a handle that names no mesh do nothing.

/// A new unit sphere of `segments` rings and segments, white, as a child of parent (0 for
/// none); returns its entity handle (a sphere of fewer than one segment draws nothing).
int32_t CreateSphere(int32_t segments, int32_t parent);
/// A new white unit cube centred on its position, as a child of parent (0 for none);
/// returns its entity handle.
int32_t CreateCube(int32_t parent);
/// A new mesh from a .x file (text or binary); .3ds and .md2 files and files that cannot
/// be read give a mesh without surfaces (and, for the latter, a standard-error line).
/// Returns its entity handle.
int32_t LoadMesh(const String& fileName, int32_t parent);
/// A new mesh with a copy of the mesh's geometry, materials and textures; returns its
/// handle, or 0 for a handle that names no mesh.
int32_t CopyEntity(int32_t handle);
/// Scales every vertex of the mesh by (x, y, z) and fits its radius to the result.
void ScaleMesh(int32_t handle, float x, float y, float z);
/// Gives every surface the texture file (through the texture path) at stage 0 or 1; mode 0
/// plain, 1 environment-mapped, 2 or more removes the stage's texture. A file that cannot
/// be read leaves the stage untextured.
void SetEntityTexture(int32_t handle, const String& fileName, int32_t stage, int32_t mode);
/// Put before texture file names from now on ("" for none).
void SetTexturePath(const String& path);
/// Gives every surface the material colour (r, g, b, 1) as diffuse, ambient and specular,
/// with no emission and power 0; components 0 to 1.
void SetMeshColor(int32_t handle, float r, float g, float b);
/// Sets every surface's diffuse alpha, 0 transparent to 1 opaque.
void SetMeshAlpha(int32_t handle, float alpha);
/// Sets every surface's specular power (the highlight's sharpness).
void SetMeshPower(int32_t handle, float power);
/// Draws caller geometry once at (x, y, z): vertexCount positions and normals (three reals
/// each) and texture coordinates (two each), as primitiveCount primitives of the Direct3D
/// primitiveType, with the image's frame as texture. Bad counts or null arrays draw nothing.
void DrawUserPrimitives(float x, float y, float z, const float* positions, const float* normals,
                        const float* textureCoordinates, int32_t primitiveType, int32_t vertexCount,
                        int32_t primitiveCount, uint32_t image, int32_t frame);
