#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// The scene pass and drawing the 3D scene. Each frame: RenderWorld, then DrawEntity for
/// what is to be drawn, optionally DrawSky, and last DrawAlphaSurfaces.

/// The scene pass: chooses the camera (the first visible), sets the lights and culls every
/// mesh against the camera's view.
void RenderWorld();
/// Draws the mesh if it is visible and in view. alphaNow: every surface now, in surface
/// order; otherwise transparent surfaces wait for DrawAlphaSurfaces.
void DrawEntity(int32_t handle, int32_t alphaNow);
/// Draws the transparent surfaces DrawEntity deferred, back to front.
void DrawAlphaSurfaces();
/// Draws the current camera's sky sphere around it, unlit and behind everything; nothing
/// without one.
void DrawSky();
/// Gives the current camera a sky sphere of that texture (replacing one it had); nothing
/// before RenderWorld has chosen a camera.
void SetSkySphere(const String& textureFile, int32_t segments);
/// True when the sphere reaches into the current camera's view.
bool IsSphereInView(float x, float y, float z, float radius);
/// Draws a camera-facing square of half size `size` at (x, y, z) in `colour` (ARGB),
/// textured with the image's frame, unlit.
void DrawBillboard(float x, float y, float z, float size, uint32_t colour, uint32_t image, int32_t frame);
