#pragma once
#include <cstdint>

#include "platform/gfx/device.h"

// Perspective projection with a vertical field of view of a quarter turn over two, the
// screen's aspect and the given depth range; the camera's frustum is cut from it.
void SetProjection(float nearZ, float farZ);
// 0 none, 1 counter-clockwise, 2 clockwise.
void SetCullMode(int32_t mode);
void SetWireframe(int32_t flag);
void SetDither(int32_t flag);
// Depth testing for every mesh surface drawn from now on (on at start).
void SetDepthTest(int32_t flag);
// r, g, b 0 to 255.
void SetAmbientLight(int32_t r, int32_t g, int32_t b);

// The scene's projection: the last SetProjection, else near 1 and far 1000.
gfx::Matrix SceneProjection();
