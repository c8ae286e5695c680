#pragma once
#include <cstdint>

/// @file
/// Lights: the 3D entities that drive the device's seven fixed-function lights. Place a
/// point or spot light with SetEntityPosition; for a directional light the position is
/// its direction. A freed or hidden light is switched off.

/// A new light, type 1 directional, 2 point, 3 spot; returns its entity handle, or 0 when
/// seven lights exist or the type is unknown.
int32_t CreateLight(int32_t type);
/// A new white directional light shining along (1, -1, 0): CreateLight(1).
int32_t CreateDefaultLight();
/// Sets the diffuse and specular colour, r, g, b 0 to 255 (alpha untouched).
void SetLightColor(int32_t handle, int32_t r, int32_t g, int32_t b);
/// Sets how far a point or spot light reaches, in world units.
void SetLightRange(int32_t handle, float range);
/// Sets a spot light's inner and outer cone angles, in radians.
void SetLightCone(int32_t handle, float theta, float phi);
