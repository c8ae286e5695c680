#pragma once
#include <cstdint>

#include "engine/graphics/device_setup.h"
#include "engine/text/kx_string.h"
#include "platform/gfx/device.h"

// Back-buffer formats in the order they are tried (and the mode list is gathered).
constexpr gfx::Format kBackBufferFormats[] = {gfx::kFormatA8R8G8B8, gfx::kFormatX8R8G8B8, gfx::kFormatX1R5G5B5,
                                              gfx::kFormatA1R5G5B5, gfx::kFormatR5G6B5};

// Device and engine-wide objects on an existing window: 0 on success, 0x80004005 when the
// device cannot be made.
gfx::Result InitGraphics(os::Window* window, int32_t width, int32_t height, int32_t depth, bool windowed);

// The message shown when the device cannot be made for the requested mode.
String GraphicModeErrorText(int32_t width, int32_t height, int32_t depth);
