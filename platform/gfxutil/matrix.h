#pragma once

#include "platform/gfx/device.h"

// Left-handed, row-vector 4x4 matrices as the fixed-function pipeline takes them:
// a point p transforms as p * M, translation lives in the last row.
namespace gfxutil {

struct Vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The device's own matrix record, so results go straight to SetTransform.
using Matrix = gfx::Matrix;

Matrix MatrixIdentity();
// View matrix of an eye at `eye` looking toward `at`, with `up` giving the vertical.
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
// Orthographic projection of a width x height view volume centred on the view axis.
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);
// Perspective projection from a vertical field of view in radians and width / height.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

} // namespace gfxutil
