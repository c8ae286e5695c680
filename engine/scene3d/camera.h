#pragma once
#include <cstdint>

/// @file
/// Cameras: the 3D entities that give the view. Move and turn them with the entity
/// operations; the scene pass looks through the first visible camera in creation order.

/// A new camera at the origin looking down +z; returns its entity handle.
int32_t CreateCamera();
