#pragma once
// What the 2D and the 3D start states have in common; each mode passes its own values.
#include <cstdint>

#include "platform/gfxutil/matrix.h"

// World at identity, the camera at the origin looking down +z with the given projection,
// stage 0 modulating texture by diffuse in colour and alpha, and sampler 0 with the given
// filters and addressing on both axes.
void SetModeStartStates(const gfxutil::Matrix& projection, uint32_t minMagFilter, uint32_t mipFilter, uint32_t address);
// Closes any open scene, clears what clearFlags names to transparent black and presents
// it, so the first frame of the mode starts from an empty screen.
void PresentClearedScreen(uint32_t clearFlags);
