#pragma once
#include "platform/gfx/device.h"

// A plane a*x + b*y + c*z + d, with (a, b, c) of unit length.
struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
};

// The six planes of a view and projection, normals pointing inward. With c1..c4 the
// columns of view * projection: c4 - c1, c4 + c1, c4 + c2, c4 - c2, c4 - c3, c4 + c3.
struct Frustum {
    Plane planes[6];
};

// The planes of M = view * projection.
Frustum FrustumFromMatrices(const gfx::Matrix& view, const gfx::Matrix& projection);

// 0 when the sphere lies outside some plane (touching from outside counts as outside);
// otherwise the signed distance from the last plane (c4 + c3) plus the radius, which
// grows with the distance from the camera and serves as the depth sort key.
float SphereInFrustum(const Frustum& f, float x, float y, float z, float radius);

// 0 outside, 1 crossing, 2 inside, for the box between the two corners.
int32_t BoxInFrustum(const Frustum& f, const float minCorner[3], const float maxCorner[3]);
