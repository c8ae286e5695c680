#include <gtest/gtest.h>

#include "engine/scene3d/frustum.h"
#include "platform/gfxutil/matrix.h"

namespace {

// An orthographic box of x and y in -1..1 and z in 0..10 seen from the origin: every
// plane distance is exact in floating point.
Frustum UnitBox() { return FrustumFromMatrices(gfxutil::MatrixIdentity(), gfxutil::MatrixOrthoLH(2, 2, 0, 10)); }

TEST(Frustum, PlanesComeInTheColumnOrderWithUnitNormals) {
    Frustum f = UnitBox();
    // c4 - c1: x <= 1, c4 + c1: x >= -1, c4 + c2: y >= -1, c4 - c2: y <= 1.
    EXPECT_FLOAT_EQ(f.planes[0].a, -1);
    EXPECT_FLOAT_EQ(f.planes[0].d, 1);
    EXPECT_FLOAT_EQ(f.planes[1].a, 1);
    EXPECT_FLOAT_EQ(f.planes[2].b, 1);
    EXPECT_FLOAT_EQ(f.planes[3].b, -1);
    // c4 - c3 is the far plane z <= 10.
    EXPECT_FLOAT_EQ(f.planes[4].c, -1);
    EXPECT_FLOAT_EQ(f.planes[4].d, 10);
}

TEST(Frustum, SphereTouchingAPlaneFromOutsideIsOutside) {
    Frustum f = UnitBox();
    EXPECT_EQ(SphereInFrustum(f, 2.0f, 0, 5, 1.0f), 0.0f);     // d = -r exactly
    EXPECT_GT(SphereInFrustum(f, 1.9999f, 0, 5, 1.0f), 0.0f);  // overlapping by a hair
    EXPECT_EQ(SphereInFrustum(f, 0, 0, 12.5f, 2.5f), 0.0f);    // beyond the far plane
    EXPECT_EQ(SphereInFrustum(f, 0, -3, 5, 1.0f), 0.0f);
}

TEST(Frustum, SphereResultIsTheLastPlaneDistancePlusRadius) {
    // Perspective from the origin down +z: the result grows with the distance.
    Frustum f = FrustumFromMatrices(gfxutil::MatrixIdentity(),
                                    gfxutil::MatrixPerspectiveFovLH(0.7853982f, 4.0f / 3.0f, 1, 1000));
    float nearer = SphereInFrustum(f, 0, 0, 10, 1);
    float farther = SphereInFrustum(f, 0, 0, 100, 1);
    EXPECT_GT(nearer, 0.0f);
    EXPECT_GT(farther, nearer);
    const Plane& last = f.planes[5];
    EXPECT_FLOAT_EQ(nearer, last.a * 0 + last.b * 0 + last.c * 10 + last.d + 1);
    EXPECT_EQ(SphereInFrustum(f, 0, 0, -10, 1), 0.0f);  // behind the camera
}

TEST(Frustum, BoxIsOutsideCrossingOrInside) {
    Frustum f = UnitBox();
    const float inLo[3] = {-0.5f, -0.5f, 1}, inHi[3] = {0.5f, 0.5f, 2};
    const float crossLo[3] = {0.5f, -0.5f, 1}, crossHi[3] = {1.5f, 0.5f, 2};
    const float outLo[3] = {1.5f, -0.5f, 1}, outHi[3] = {2.5f, 0.5f, 2};
    EXPECT_EQ(BoxInFrustum(f, inLo, inHi), 2);
    EXPECT_EQ(BoxInFrustum(f, crossLo, crossHi), 1);
    EXPECT_EQ(BoxInFrustum(f, outLo, outHi), 0);
    // A box whose face lies on a plane has no corner in front of it: outside.
    const float onLo[3] = {1, -0.5f, 1}, onHi[3] = {2, 0.5f, 2};
    EXPECT_EQ(BoxInFrustum(f, onLo, onHi), 0);
}

}  // namespace
