#pragma once
#include <cstdint>

/// @file
/// Switches of the 3D drawing: projection, culling, fill, dithering, depth and ambient light.

/// Perspective projection with a vertical field of view of a quarter turn over two, the
/// screen's aspect and the given depth range; the camera's frustum is cut from it.
void SetProjection(float nearZ, float farZ);
/// Which triangles are culled: 0 none, 1 counter-clockwise, 2 clockwise.
void SetCullMode(int32_t mode);
/// Draws triangles as outlines (flag non-zero) or filled.
void SetWireframe(int32_t flag);
/// Turns dithering on or off.
void SetDither(int32_t flag);
/// Turns depth testing on or off for every mesh surface drawn from now on (on at start).
void SetDepthTest(int32_t flag);
/// Sets the ambient light, r, g, b 0 to 255.
void SetAmbientLight(int32_t r, int32_t g, int32_t b);
