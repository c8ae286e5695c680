#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// The engine's start-up and shutdown.

/// The engine's start-up: window, device, every registry, input and timer, then the 2D
/// drawing state. mode 1 is full screen, 2 windowed. Ends the program through RuntimeError
/// when the mode cannot be set, so it only ever returns true.
bool SetGraphicMode(int32_t width, int32_t height, int32_t depth, int32_t mode, uint8_t minMaxBoxes = 0);
/// The same start-up for 3D programs, ending in the 3D start state.
bool SetGraphicMode3D(int32_t width, int32_t height, int32_t depth, int32_t mode, uint8_t minMaxBoxes = 0);
/// Pre-transformed 2D drawing: point sampling, clamped textures, alpha blending, no depth.
void Setup2DMode();
/// Frees videos, fonts, banks, files, images, state machines, sounds, input and the device,
/// in that order; safe to call again when there is nothing left.
void ShutdownEngine();
