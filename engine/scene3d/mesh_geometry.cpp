/*
 * Generates the built-in sphere and cube geometry as vertex and 16-bit index arrays for
 * BuildSurface, and measures vertex sets for bounding radii. The sphere is one triangle strip over
 * a latitude-longitude grid. The cube is a triangle list of six separate four-vertex faces, so
 * each face keeps its own normal and texture coordinates.
 */
#include "engine/scene3d/mesh_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

MeshVertex Vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    return MeshVertex{x, y, z, nx, ny, nz, u, v, u, v};
}

}  // namespace

SurfaceGeometry BuildSphereGeometry(int32_t segments) {
    SurfaceGeometry g;
    // Type 5 is a triangle strip; it is set even when the segment count is rejected.
    g.primitiveType = 5;
    // (n + 1)^2 vertices must be reachable through 16-bit indices.
    if (segments < 1 || segments > 254) return g;
    const uint32_t n = uint32_t(segments);
    g.vertices.reserve(size_t(n + 1) * (n + 1));
    // i runs over n + 1 rings, from the top pole at theta 0 to the bottom at pi. j runs over n + 1
    // meridians, the last repeating the first so that the texture seam gets its own vertices.
    for (uint32_t i = 0; i <= n; ++i) {
        double theta = double(i) * kPi / n;
        for (uint32_t j = 0; j <= n; ++j) {
            double phi = double(j) * 2.0 * kPi / n;
            float x = float(std::sin(phi) * std::sin(theta));
            float y = float(std::cos(theta));
            float z = float(std::cos(phi) * std::sin(theta));
            float len = std::sqrt(x * x + y * y + z * z);
            float inv = len > 0 ? 1.0f / len : 0.0f;
            g.vertices.push_back(
                Vertex(x, y, z, x * inv, y * inv, z * inv, 1.0f - float(j) / float(n), float(i) / float(n)));
        }
    }
    g.indices.reserve(size_t(2) * n * (n + 1));
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // Each band adds n + 1 pairs (a vertex and the one a ring below), and the bands follow one
        // another in the same strip; for n = 2 that is 9 vertices, 12 indices and 10 primitives.
        for (uint32_t j = 0; j <= n; ++j, ++k) {
            g.indices.push_back(uint16_t(k));
            g.indices.push_back(uint16_t(k + n + 1));
        }
    }
    // A strip of m indices makes m - 2 triangles.
    g.primitiveCount = uint32_t(g.indices.size()) - 2;
    return g;
}

SurfaceGeometry BuildCubeGeometry() {
    struct Face {
        float normal[3];
        float corners[4][3];
    };
    static const Face kFaces[6] = {
        {{0, 1, 0}, {{-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}},
        {{0, 0, -1}, {{-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}}},
        {{1, 0, 0}, {{0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}},
        {{0, 0, 1}, {{0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}}},
        {{-1, 0, 0}, {{-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}}},
        {{0, -1, 0}, {{0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}}},
    };
    static const float kUv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    SurfaceGeometry g;
    g.primitiveType = 4;
    for (uint16_t k = 0; k < 6; ++k) {
        const Face& f = kFaces[k];
        for (int c = 0; c < 4; ++c)
            g.vertices.push_back(Vertex(f.corners[c][0], f.corners[c][1], f.corners[c][2], f.normal[0], f.normal[1],
                                        f.normal[2], kUv[c][0], kUv[c][1]));
        const uint16_t b = uint16_t(4 * k);
        // The corners are in strip order, so (b, b+1, b+2) and (b+3, b+2, b+1) are the face's two
        // triangles.
        for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3), uint16_t(b + 2), uint16_t(b + 1)})
            g.indices.push_back(i);
    }
    g.primitiveCount = 12;
    return g;
}

BoundingSphere ComputeBoundingSphere(const MeshVertex* vertices, size_t count) {
    BoundingSphere s;
    if (count == 0) return s;
    float lo[3] = {vertices[0].x, vertices[0].y, vertices[0].z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (size_t i = 1; i < count; ++i) {
        const float p[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    // The centre is the middle of the axis-aligned box, not that of the smallest enclosing sphere:
    // points (0,0,0), (2,0,0) and (0,2,0) give centre (1,1,0) and radius sqrt 2.
    for (int a = 0; a < 3; ++a) s.centre[a] = (lo[a] + hi[a]) * 0.5f;
    float best = 0;
    for (size_t i = 0; i < count; ++i) {
        float dx = vertices[i].x - s.centre[0], dy = vertices[i].y - s.centre[1], dz = vertices[i].z - s.centre[2];
        best = std::max(best, dx * dx + dy * dy + dz * dz);
    }
    s.radius = std::sqrt(best);
    return s;
}

float LargestVertexDistance(const MeshVertex* vertices, size_t count) {
    float best = 0;
    for (size_t i = 0; i < count; ++i) {
        const MeshVertex& v = vertices[i];
        // Squared distances are compared and a single square root is taken at the end; with no
        // vertices the result is 0.
        best = std::max(best, v.x * v.x + v.y * v.y + v.z * v.z);
    }
    return std::sqrt(best);
}
