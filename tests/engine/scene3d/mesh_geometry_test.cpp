/*
 * Checks the pure geometry builders with no engine running. The sphere builder gives a grid of
 * rings and a single index strip, and rejects segment counts whose vertices would not fit 16-bit
 * indices. The cube is a triangle list wound so each face's edge cross product equals its stored
 * normal. The bounding sphere is taken from the box centre to the farthest vertex.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene3d/mesh_geometry.h"

namespace {

TEST(SphereGeometry, EightSegmentsMakeOneStripOf142Triangles) {
    SurfaceGeometry g = BuildSphereGeometry(8);
    // With n = 8 there are n + 1 = 9 rings of 9 vertices each, so 9 × 9 = 81.
    EXPECT_EQ(g.vertices.size(), 81u);
    // 2 × 9 × 8 = 144 indices, one pair per vertex of the first eight rings; a strip of 144
    // indices yields 144 − 2 = 142 triangles.
    EXPECT_EQ(g.indices.size(), 144u);
    EXPECT_EQ(g.primitiveCount, 142u);
    EXPECT_EQ(g.primitiveType, 5u);
    // Ring-major order, the pair k, k + n + 1 with k counting up across the rings.
    EXPECT_EQ(g.indices[0], 0);
    EXPECT_EQ(g.indices[1], 9);
    // Pair k = 9 starts ring 1 at index 18, right after pairs 0–8 of ring 0, so the rings join
    // without extra indices.
    EXPECT_EQ(g.indices[18], 9);
    EXPECT_EQ(g.indices[19], 18);
    // The last pair is k = 71, and 71 + 9 = 80 is the last vertex.
    EXPECT_EQ(g.indices[143], 80);
}

TEST(SphereGeometry, VerticesLieOnTheUnitSphereWithOutwardNormalsAndBothCoordinateSets) {
    SurfaceGeometry g = BuildSphereGeometry(6);
    const MeshVertex& top = g.vertices[0];
    EXPECT_FLOAT_EQ(top.y, 1.0f);
    EXPECT_FLOAT_EQ(top.u0, 1.0f);  // 1 - j / n with j = 0
    EXPECT_FLOAT_EQ(top.v0, 0.0f);
    // Ring 3 of 6 is the equator; segment 0 points along +z.
    const MeshVertex& equator = g.vertices[3 * 7 + 0];
    EXPECT_NEAR(equator.z, 1.0f, 1e-6f);
    EXPECT_NEAR(equator.y, 0.0f, 1e-6f);
    for (const MeshVertex& v : g.vertices) {
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-5f);
        // On the unit sphere a dot product of 1 with the position means the normal equals the
        // position.
        EXPECT_NEAR(v.nx * v.x + v.ny * v.y + v.nz * v.z, 1.0f, 1e-5f);
        EXPECT_EQ(v.u0, v.u1);
        EXPECT_EQ(v.v0, v.v1);
    }
    EXPECT_NEAR(LargestVertexDistance(g.vertices.data(), g.vertices.size()), 1.0f, 1e-5f);
}

TEST(SphereGeometry, SegmentCountsOutside16BitIndicesGiveNoGeometry) {
    EXPECT_TRUE(BuildSphereGeometry(0).vertices.empty());
    EXPECT_TRUE(BuildSphereGeometry(-3).vertices.empty());
    // 255 segments would need 256 × 256 = 65536 vertices, one more than index 65535 can reach; 254
    // gives 65025.
    EXPECT_TRUE(BuildSphereGeometry(255).vertices.empty());
    SurfaceGeometry largest = BuildSphereGeometry(254);
    EXPECT_EQ(largest.vertices.size(), 255u * 255u);
}

TEST(CubeGeometry, TwelveTrianglesWoundSoTheirFaceNormalIsTheVertexNormal) {
    SurfaceGeometry g = BuildCubeGeometry();
    ASSERT_EQ(g.vertices.size(), 24u);
    ASSERT_EQ(g.indices.size(), 36u);
    EXPECT_EQ(g.primitiveCount, 12u);
    EXPECT_EQ(g.primitiveType, 4u);
    for (size_t t = 0; t < 36; t += 3) {
        const MeshVertex& a = g.vertices[g.indices[t]];
        const MeshVertex& b = g.vertices[g.indices[t + 1]];
        const MeshVertex& c = g.vertices[g.indices[t + 2]];
        // Clockwise seen from the front in a left-handed space: (b - a) x (c - a) faces out.
        float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // The exact match holds because each triangle is half of a unit square, so |e1 × e2| = 2 ×
        // 0.5 = 1.
        EXPECT_FLOAT_EQ(n[0], a.nx) << "triangle " << t / 3;
        EXPECT_FLOAT_EQ(n[1], a.ny) << "triangle " << t / 3;
        EXPECT_FLOAT_EQ(n[2], a.nz) << "triangle " << t / 3;
        // The normal points away from the centre.
        EXPECT_GT(a.x * a.nx + a.y * a.ny + a.z * a.nz, 0.0f);
    }
    EXPECT_EQ(g.vertices[5].u0, 0.0f);
    EXPECT_EQ(g.vertices[5].v0, 0.0f);
    EXPECT_EQ(g.vertices[6].u1, 1.0f);
    EXPECT_EQ(g.vertices[6].v1, 1.0f);
}

TEST(BoundingSphere, CentreOfTheBoxAndFarthestVertex) {
    SurfaceGeometry cube = BuildCubeGeometry();
    BoundingSphere s = ComputeBoundingSphere(cube.vertices.data(), cube.vertices.size());
    EXPECT_FLOAT_EQ(s.centre[0], 0.0f);
    EXPECT_FLOAT_EQ(s.centre[1], 0.0f);
    EXPECT_FLOAT_EQ(s.centre[2], 0.0f);
    // Half the diagonal of the unit cube: √3 / 2.
    EXPECT_NEAR(s.radius, 0.8660254f, 1e-6f);

    MeshVertex shifted[3] = {
        {10, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {12, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {10, 4, 0, 0, 0, 0, 0, 0, 0, 0}};
    // The box spans x 10..12 and y 0..4, so its centre is (11, 2); (10, 4) and (12, 0) lie √(1 +
    // 4) = √5 from it.
    s = ComputeBoundingSphere(shifted, 3);
    EXPECT_FLOAT_EQ(s.centre[0], 11.0f);
    EXPECT_FLOAT_EQ(s.centre[1], 2.0f);
    EXPECT_NEAR(s.radius, std::sqrt(5.0f), 1e-6f);
    // No vertices give a radius of 0.
    EXPECT_EQ(ComputeBoundingSphere(shifted, 0).radius, 0.0f);
}

}  // namespace
