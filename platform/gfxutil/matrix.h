#pragma once

#include "platform/gfx/device.h"

// Left-handed, row-vector 4x4 matrices as the fixed-function pipeline takes them:
// a point p transforms as p * M, translation lives in the last row.
namespace gfxutil {

// The device's own records, so results go straight to SetTransform and SetLight.
using Vector3 = gfx::Vector3;
using Matrix = gfx::Matrix;

struct Vector4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

Matrix MatrixIdentity();
// View matrix of an eye at `eye` looking toward `at`, with `up` giving the vertical.
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
// Orthographic projection of a width x height view volume centred on the view axis.
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);
// Perspective projection from a vertical field of view in radians and width / height.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

// a * b: first a's transformation, then b's.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
// The inverse, and the determinant through `determinant` when not null; a singular
// matrix (determinant 0 or not finite) gives false and leaves `out` unchanged.
bool MatrixInverse(Matrix* out, float* determinant, const Matrix& m);
Matrix MatrixTranspose(const Matrix& m);
// Rotation by `angle` radians about `axis` (normalised here), clockwise when looking
// along the axis toward the origin, as left-handed rotations go.
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);

float Vec3Length(const Vector3& v);
float Vec3Dot(const Vector3& a, const Vector3& b);
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
// Unit vector along v; the zero vector stays zero.
Vector3 Vec3Normalize(const Vector3& v);
// (v, 1) * m, all four components.
Vector4 Vec3Transform(const Vector3& v, const Matrix& m);
// (v, 1) * m divided by its w (a w of 0 gives the undivided x, y, z).
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (v, 0) * m: directions, no translation.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);
// World point to screen: world * view * projection, divided by w, then mapped onto the
// viewport (x right, y down, z from minZ to maxZ).
Vector3 Vec3Project(const Vector3& v, const gfx::Viewport& viewport, const Matrix& projection, const Matrix& view,
                    const Matrix& world);

}  // namespace gfxutil
