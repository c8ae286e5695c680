#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"
#include "platform/gfx/device.h"

// Back-buffer formats in the order they are tried (and the mode list is gathered).
constexpr gfx::Format kBackBufferFormats[] = {gfx::kFormatA8R8G8B8, gfx::kFormatX8R8G8B8,
                                              gfx::kFormatX1R5G5B5, gfx::kFormatA1R5G5B5,
                                              gfx::kFormatR5G6B5};

// The engine's start-up: window, device, every registry, input and timer, then the 2D
// drawing state. mode 1 is full screen, 2 windowed. Ends the program through RuntimeError
// when the mode cannot be set, so it only ever returns true.
bool SetGraphicMode(int32_t width, int32_t height, int32_t depth, int32_t mode,
                    uint8_t minMaxBoxes = 0);
// The same start-up for 3D programs, ending in the 3D start state.
bool SetGraphicMode3D(int32_t width, int32_t height, int32_t depth, int32_t mode,
                      uint8_t minMaxBoxes = 0);
// Device and engine-wide objects on an existing window: 0 on success, 0x80004005 when the
// device cannot be made.
gfx::Result InitGraphics(os::Window* window, int32_t width, int32_t height, int32_t depth,
                         bool windowed);
// Pre-transformed 2D drawing: point sampling, clamped textures, alpha blending, no depth.
void Setup2DMode();
// Frees videos, fonts, banks, files, images, state machines, sounds, input and the device,
// in that order; safe to call again when there is nothing left.
void ShutdownEngine();

// The message shown when the device cannot be made for the requested mode.
String GraphicModeErrorText(int32_t width, int32_t height, int32_t depth);
