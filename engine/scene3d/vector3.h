#pragma once

/// @file
/// The plain 3D vector of the engine's 3D operations.

/// A point or direction in 3D space, in world units; what the entity queries fill in.
struct Vector3 {
    float x = 0.0f;  ///< Right.
    float y = 0.0f;  ///< Up.
    float z = 0.0f;  ///< Forward, away from the viewer.
};
