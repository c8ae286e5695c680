#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene3d/frustum.h"
#include "platform/gfx/device.h"

// Height field of 512 x 512 samples in 16 x 16-cell patches; the light map repeats twice
// across it in each direction.
constexpr int32_t kTerrainSize = 512;
constexpr int32_t kTerrainMask = 511;
constexpr int32_t kTerrainHalf = 256;
constexpr int32_t kLightMapSize = 256;
constexpr int32_t kPatchCells = 16;
constexpr int32_t kPatchSide = 17;  // vertices along a patch edge
constexpr uint32_t kPatchVertexCount = 289;
constexpr uint32_t kPatchStripIndexCount = 574;
constexpr uint32_t kPatchStripTriangles = 572;
constexpr uint32_t kPatchTriangles = 512;
constexpr uint32_t kTerrainVertexFormat = gfx::kFvfColourVertex;

// Vertex of terrain patches and billboards (format 0x242): position, ARGB colour, two
// texture-coordinate sets.
using ColouredVertex = gfx::ColourVertex3D;

struct TerrainNode {
    float centre[3] = {0, 0, 0};  // y is 0
    float halfSize = 0;
    float height = 0;                                      // culling box 0..height, hit box -height..height
    std::vector<ColouredVertex> vertices;                  // leaf only: the patch, 17 x 17 row-major
    gfx::VertexBuffer* vertexBuffer = nullptr;             // leaf only: the same on the device
    std::array<std::unique_ptr<TerrainNode>, 4> children;  // inner nodes only
    uint32_t vertexCount = kPatchVertexCount;
    uint32_t primitiveCount = kPatchStripTriangles;
    uint32_t patchSize = kPatchCells;

    bool IsLeaf() const { return !children[0]; }
};

// The samples and light map a quadtree is cut from.
struct TerrainField {
    float cellSize = 1;
    const float* heights = nullptr;     // kTerrainSize^2, heights[x + z * kTerrainSize]
    const uint8_t* lightMap = nullptr;  // kLightMapSize^2, or null for white
};

// Bilinear height at world (x, z); the field repeats every 512 cells in both directions.
float TerrainFieldHeight(const TerrainField& field, float x, float z);

// Indices of one patch as a strip (574) and as a triangle list (512 x 3).
const std::array<uint16_t, kPatchStripIndexCount>& PatchStripIndices();
const std::array<uint16_t, kPatchTriangles * 3>& PatchTriangleIndices();

// Builds the node at (cx, 0, cz) of half size h and everything under it.
void BuildTerrainNode(TerrainNode& node, const TerrainField& field, float cx, float cz, float halfSize, float height);

// Calls drawLeaf for every leaf whose box is not outside the frustum (all leaves when
// frustum is null), in tree order.
template <typename DrawLeaf>
void VisitVisibleLeaves(const TerrainNode& node, const Frustum* frustum, DrawLeaf&& drawLeaf) {
    if (frustum) {
        const float h = node.halfSize;
        const float lo[3] = {node.centre[0] - h, 0, node.centre[2] - h};
        const float hi[3] = {node.centre[0] + h, node.height, node.centre[2] + h};
        int32_t inside = BoxInFrustum(*frustum, lo, hi);
        if (inside == 0) return;
        if (inside == 2) frustum = nullptr;
    }
    if (node.IsLeaf()) {
        drawLeaf(node);
        return;
    }
    for (const auto& child : node.children) VisitVisibleLeaves(*child, frustum, drawLeaf);
}

// True when the segment from `from` to `to` crosses a triangle of a patch under the node.
bool SegmentHitsTerrainNode(const TerrainNode& node, const float from[3], const float to[3]);

// The segment test against one triangle (corners a, b, c).
bool SegmentHitsTriangle(const float a[3], const float b[3], const float c[3], const float from[3], const float to[3]);
