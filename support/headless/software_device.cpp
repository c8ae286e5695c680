/*
 * Builds presentation parameters for a windowed device with one back buffer, a D16 depth buffer
 * and immediate presents. It then creates the device from them on adapter 0 with software vertex
 * processing.
 */
#include "support/headless/software_device.h"

namespace headless {

gfx::PresentParameters SoftwarePresentParameters(uint32_t width, uint32_t height, gfx::Format backBufferFormat,
                                                 os::Window* window) {
    gfx::PresentParameters pp;
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = backBufferFormat;
    pp.backBufferCount = 1;
    pp.swapEffect = gfx::kSwapDiscard;
    pp.windowed = 1;
    pp.enableAutoDepthStencil = 1;
    pp.autoDepthStencilFormat = gfx::kFormatD16;
    pp.presentationInterval = gfx::kPresentIntervalImmediate;
    pp.deviceWindow = window;
    return pp;
}

gfx::Result CreateSoftwareDevice(gfx::Factory* factory, gfx::PresentParameters* pp, gfx::Device** device) {
    // The device window is taken from pp itself, so callers choose it through
    // SoftwarePresentParameters.
    return factory->CreateDevice(0, gfx::kDeviceHardware, pp->deviceWindow, gfx::kCreateSoftwareVertexProcessing, pp,
                                 device);
}

gfx::Device* MakeSoftwareDevice(gfx::Factory* factory, uint32_t width, uint32_t height, os::Window* window) {
    gfx::PresentParameters pp = SoftwarePresentParameters(width, height, gfx::kFormatX8R8G8B8, window);
    gfx::Device* device = nullptr;
    // The result code is dropped; device stays null unless the factory fills it in.
    CreateSoftwareDevice(factory, &pp, &device);
    return device;
}

}  // namespace headless
