#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

// The scene pass: chooses the camera, sets the lights and culls every mesh. Then the
// caller draws what it wants with DrawEntity, optionally DrawSky, and last
// DrawAlphaSurfaces, which draws the deferred transparent surfaces back to front.
void RenderWorld();
// alphaNow: every surface now, in surface order; otherwise transparent surfaces wait
// for the alpha pass.
void DrawEntity(int32_t handle, int32_t alphaNow);
void DrawAlphaSurfaces();
void DrawSky();
// Gives the current camera a sky sphere of that texture (replacing one it had).
void SetSkySphere(const String& textureFile, int32_t segments);
// True when the sphere reaches into the current camera's frustum.
bool IsSphereInView(float x, float y, float z, float radius);
// A camera-facing square of half size `size` at (x, y, z) in `colour`, textured with the
// image's frame.
void DrawBillboard(float x, float y, float z, float size, uint32_t colour, uint32_t image, int32_t frame);
