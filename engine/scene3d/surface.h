#pragma once
#include <cstdint>
#include <vector>

#include "engine/scene3d/mesh_geometry.h"
#include "platform/gfx/device.h"

// One drawable part of a mesh: a material, up to two textures, its vertices and 16-bit
// indices on the device, and a bounding sphere in model space.
struct Surface {
    gfx::Material material{};                                  // ambient always equals diffuse
    gfx::Texture* textures[2] = {nullptr, nullptr};            // each one use in the texture cache
    gfx::VertexBuffer* vertexBuffers[2] = {nullptr, nullptr};  // stream 1: tween targets
    gfx::IndexBuffer* indexBuffer = nullptr;
    uint32_t vertexCount = 0, indexCount = 0, primitiveCount = 0;
    uint32_t textureCount = 0;  // stages that ever received a texture
    uint32_t vertexStride = sizeof(MeshVertex);
    uint32_t textureModes[2] = {0, 0};  // 0 plain, 1 environment (camera-space normals)
    uint32_t tweenMode = 0;             // 1: streams 0 and 1 blended by tweenFactor
    uint32_t primitiveType = 4;
    float tweenFactor = 0;
    float depth = 0;  // last culling result; the alpha pass sorts by it
    float centre[3] = {0, 0, 0};
    float radius = 0;
    uint8_t hasAlpha = 0;
};

// A white material: diffuse, ambient and specular (1, 1, 1, 1), no emission, power 0.
gfx::Material WhiteMaterial();

// A surface holding the geometry on the device, with a white material and its bounding
// sphere. Without a device the surface keeps its counts but no buffers (it draws nothing).
Surface* BuildSurface(const SurfaceGeometry& geometry);
// A copy with new buffers: both streams get the source's stream-0 vertices; the textures
// gain a use in the cache.
Surface* CopySurface(const Surface& source);
// Frees the textures (through the cache) and the buffers.
void DestroySurface(Surface* surface);

// Stream-0 vertices as the device holds them (empty without buffers).
std::vector<MeshVertex> ReadSurfaceVertices(const Surface& surface);
// Multiplies every stream-0 position by (x, y, z) and recomputes the bounding sphere.
void ScaleSurface(Surface& surface, float x, float y, float z);

// Draws the surface with the current world matrix: stages, material, tweening and extra
// passes for textures beyond the device's stages. A negative depth skips it.
void DrawSurface(const Surface& surface);

// Makes the tween declaration once (the first surface built does it).
void EnsureTweenDeclaration();
