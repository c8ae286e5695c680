#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/device.h"

// Vertex of every mesh surface (format 0x212): position, normal, two texture-coordinate
// sets. The builders write the same coordinates into both sets.
using MeshVertex = gfx::MeshVertex3D;
constexpr uint32_t kMeshVertexFormat = gfx::kFvfMeshVertex;

// The arrays one surface is built from.
struct SurfaceGeometry {
    uint32_t primitiveType = 4;  // 4 triangle list, 5 triangle strip
    uint32_t primitiveCount = 0;
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

struct BoundingSphere {
    float centre[3] = {0, 0, 0};
    float radius = 0;
};

// Unit sphere of `segments` rings and segments as one triangle strip; null geometry
// (no vertices) for fewer than one segment or more than 16-bit indices can address.
SurfaceGeometry BuildSphereGeometry(int32_t segments);
// The unit cube centred on the origin: 24 vertices, 36 indices, triangle list.
SurfaceGeometry BuildCubeGeometry();

// Centre of the positions' bounding box and the largest distance from it to a vertex.
BoundingSphere ComputeBoundingSphere(const MeshVertex* vertices, size_t count);
// Largest distance of a vertex from the model origin.
float LargestVertexDistance(const MeshVertex* vertices, size_t count);
