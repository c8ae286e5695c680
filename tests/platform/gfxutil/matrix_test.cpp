// Left-handed row-vector matrices against the published formulas and hand-worked cases.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfxutil/matrix.h"

namespace gfxutil {
namespace {

constexpr float kPi = 3.14159265f;

void ExpectMatrix(const Matrix& m, const float (&e)[4][4], float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], e[r][c], tolerance) << r << "," << c;
}

void ExpectVector(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(MatrixTest, ProjectionsFollowThePublishedFormulas) {
    // Perspective: yScale = cot(fov / 2), xScale = yScale / aspect, zf / (zf - zn) and
    // -zn zf / (zf - zn) in the third column, 1 in (2, 3).
    float ys = 1.0f / std::tan(0.5f), xs = ys / 1.5f;
    ExpectMatrix(MatrixPerspectiveFovLH(1.0f, 1.5f, 2.0f, 10.0f),
                 {{xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, 10.0f / 8, 1}, {0, 0, -20.0f / 8, 0}});
    // Orthographic: 2 / w, 2 / h, 1 / (zf - zn), zn / (zn - zf).
    ExpectMatrix(MatrixOrthoLH(8, 4, 1, 5), {{0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.25f, 0}, {0, 0, -0.25f, 1}});
    // Look-at from (0, 0, -5) toward the origin: the axes are the world's, the eye moves
    // back by 5.
    ExpectMatrix(MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}),
                 {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}});
    // Looking along +x from (1, 2, 3): world x is the view's z, world z its -x.
    Matrix v = MatrixLookAtLH({1, 2, 3}, {5, 2, 3}, {0, 1, 0});
    ExpectVector(Vec3TransformCoord({5, 2, 3}, v), 0, 0, 4);
    ExpectVector(Vec3TransformCoord({1, 2, 4}, v), -1, 0, 0);
    // A point on the near plane projects to depth 0, one on the far plane to 1.
    Matrix p = MatrixPerspectiveFovLH(1.0f, 1.0f, 2.0f, 10.0f);
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 2}, p).z, 0.0f, 1e-6f);
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 10}, p).z, 1.0f, 1e-6f);
}

TEST(MatrixTest, MultiplyAppliesTheLeftMatrixFirst) {
    Matrix t = MatrixTranslation(1, 2, 3), s = MatrixScaling(2, 2, 2);
    // Scale then translate: (1, 1, 1) -> (2, 2, 2) -> (3, 4, 5); the other way (4, 6, 8).
    ExpectVector(Vec3TransformCoord({1, 1, 1}, MatrixMultiply(s, t)), 3, 4, 5);
    ExpectVector(Vec3TransformCoord({1, 1, 1}, MatrixMultiply(t, s)), 4, 6, 8);
    // Worked by hand: rows times columns.
    Matrix a{{{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 0, 0, 1}}};
    Matrix b{{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}};
    ExpectMatrix(MatrixMultiply(a, b), {{2, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {0, 3, 0, 1}});
}

TEST(MatrixTest, InverseUndoesAndRefusesSingularMatrices) {
    Matrix m = MatrixMultiply(MatrixMultiply(MatrixRotationAxis({1, 2, 3}, 0.7f), MatrixScaling(2, 3, 0.5f)),
                              MatrixTranslation(4, -5, 6));
    Matrix inv;
    float det = 0;
    ASSERT_TRUE(MatrixInverse(&inv, &det, m));
    EXPECT_NEAR(det, 3.0f, 1e-4f);  // a rotation keeps volume; the scaling multiplies it by 3
    ExpectMatrix(MatrixMultiply(m, inv), {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1e-5f);
    Matrix singular = MatrixScaling(1, 0, 1);
    Matrix untouched = MatrixIdentity();
    EXPECT_FALSE(MatrixInverse(&untouched, &det, singular));
    EXPECT_EQ(det, 0.0f);
    ExpectMatrix(untouched, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST(MatrixTest, RotationsAreLeftHanded) {
    // About y by a: rows (cos a, 0, -sin a), (0, 1, 0), (sin a, 0, cos a).
    float c = std::cos(0.3f), s = std::sin(0.3f);
    ExpectMatrix(MatrixRotationY(0.3f), {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}});
    ExpectMatrix(MatrixRotationAxis({0, 5, 0}, 0.3f), {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}});
    ExpectMatrix(MatrixRotationX(0.3f), {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}});
    // A quarter turn about z takes x onto y; about y it takes z onto x.
    ExpectVector(Vec3TransformNormal({1, 0, 0}, MatrixRotationZ(kPi / 2)), 0, 1, 0);
    ExpectVector(Vec3TransformNormal({0, 0, 1}, MatrixRotationY(kPi / 2)), 1, 0, 0);
    // About the diagonal by 120 degrees the axes cycle.
    ExpectVector(Vec3TransformNormal({1, 0, 0}, MatrixRotationAxis({1, 1, 1}, 2 * kPi / 3)), 0, 1, 0);
}

TEST(MatrixTest, VectorOperations) {
    ExpectVector(Vec3Normalize({3, 0, 4}), 0.6f, 0, 0.8f);
    ExpectVector(Vec3Normalize({0, 0, 0}), 0, 0, 0);
    ExpectVector(Vec3Cross({1, 0, 0}, {0, 1, 0}), 0, 0, 1);
    EXPECT_FLOAT_EQ(Vec3Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    // Transform keeps w; TransformCoord divides by it; TransformNormal ignores translation.
    Matrix m = MatrixTranslation(1, 1, 1);
    m.m[2][3] = 1;  // w = z + 1
    Vector4 t = Vec3Transform({0, 0, 1}, m);
    EXPECT_FLOAT_EQ(t.w, 2.0f);
    ExpectVector(Vec3TransformCoord({0, 0, 1}, m), 0.5f, 0.5f, 1.0f);
    ExpectVector(Vec3TransformNormal({0, 0, 1}, m), 0, 0, 1);
}

TEST(MatrixTest, ProjectMapsOntoTheViewport) {
    gfx::Viewport vp{100, 50, 800, 600, 0.0f, 1.0f};
    Matrix id = MatrixIdentity();
    // Clip (0, 0) is the viewport centre; (1, 1) its top-right corner; y grows downward.
    ExpectVector(Vec3Project({0, 0, 0.5f}, vp, id, id, id), 500, 350, 0.5f);
    ExpectVector(Vec3Project({1, 1, 0}, vp, id, id, id), 900, 50, 0);
    // Through a camera: a point straight ahead lands in the middle at any distance.
    Matrix proj = MatrixPerspectiveFovLH(kPi / 2, 4.0f / 3.0f, 1, 100);
    Matrix view = MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    ExpectVector(Vec3Project({0, 0, 20}, vp, proj, view, id), 500, 350, Vec3Project({0, 0, 20}, vp, proj, view, id).z);
    // One unit up at distance 1 from the eye, with a 90-degree view: the top edge.
    EXPECT_NEAR(Vec3Project({0, 1, -9}, vp, proj, view, id).y, 50.0f, 1e-3f);
}

}  // namespace
}  // namespace gfxutil
