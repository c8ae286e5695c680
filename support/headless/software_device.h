#pragma once
// The software device tests and benchmarks draw on: one back buffer with a D16 depth buffer,
// windowed, and presents that do not wait, shown in a window or, when none is given, in none.

#include <cstdint>

#include "platform/gfx/device.h"

namespace headless {

gfx::PresentParameters SoftwarePresentParameters(uint32_t width, uint32_t height,
                                                 gfx::Format backBufferFormat = gfx::kFormatX8R8G8B8,
                                                 os::Window* window = nullptr);

// The device for `pp` (which it may complete, as the factory does), in pp->deviceWindow.
gfx::Result CreateSoftwareDevice(gfx::Factory* factory, gfx::PresentParameters* pp, gfx::Device** device);

// An X8R8G8B8 width x height device; null when the factory refuses it.
gfx::Device* MakeSoftwareDevice(gfx::Factory* factory, uint32_t width, uint32_t height,
                                os::Window* window = nullptr);

}  // namespace headless
