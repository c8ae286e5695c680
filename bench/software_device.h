#pragma once
// The software device the device benchmarks draw on: an X8R8G8B8 back buffer with a D16
// depth buffer and presents that do not wait, shown in `window` or, when null, in none.

#include "platform/gfx/device.h"

namespace benchsupport {

inline gfx::Device* MakeSoftwareDevice(gfx::Factory* factory, uint32_t width, uint32_t height,
                                       os::Window* window = nullptr) {
    gfx::PresentParameters pp;
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = gfx::kFormatX8R8G8B8;
    pp.backBufferCount = 1;
    pp.swapEffect = gfx::kSwapDiscard;
    pp.windowed = 1;
    pp.enableAutoDepthStencil = 1;
    pp.autoDepthStencilFormat = gfx::kFormatD16;
    pp.presentationInterval = gfx::kPresentIntervalImmediate;
    pp.deviceWindow = window;
    gfx::Device* device = nullptr;
    factory->CreateDevice(0, gfx::kDeviceHardware, window, gfx::kCreateSoftwareVertexProcessing, &pp, &device);
    return device;
}

}  // namespace benchsupport
