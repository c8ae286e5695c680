#pragma once

/// @file
/// Lines in 3D.

/// Draws one line between two world points in the draw colour, unlit and untextured.
void Draw3DLine(float x1, float y1, float z1, float x2, float y2, float z2);
