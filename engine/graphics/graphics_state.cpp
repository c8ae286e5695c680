/*
 * Holds the single GraphicsState and the read-only accessors other subsystems use instead of
 * reaching it; ResetDeviceIfLost turns the device's cooperative level into a DeviceCheck.
 */
#include "engine/graphics/graphics_state.h"

#include "engine/graphics/graphics_internal.h"

GraphicsState gGraphics;

gfx::Device* EngineDevice() { return gGraphics.device; }

gfx::Factory* EngineFactory() { return gGraphics.direct3D; }

gfx::Format EngineTextureFormat() { return gGraphics.textureFormat; }

uint32_t EngineModeWidth() { return gGraphics.modeWidth; }

uint32_t EngineModeHeight() { return gGraphics.modeHeight; }

uint32_t CurrentDrawColor() { return gGraphics.drawColor; }

// Resets with a copy of the kept presentation parameters, so whatever Reset writes leaves the
// stored ones unchanged; any result other than ok, lost or not-reset asks for a retry.
DeviceCheck ResetDeviceIfLost() {
    gfx::Device* device = gGraphics.device;
    if (!device) return DeviceCheck::kUsable;
    gfx::Result state = device->TestCooperativeLevel();
    if (state == gfx::kErrDeviceLost) return DeviceCheck::kStillLost;
    if (state == gfx::kErrDeviceNotReset) {
        gfx::PresentParameters params = gGraphics.presentParameters;
        if (gfx::Failed(device->Reset(&params))) return DeviceCheck::kRetry;
        return DeviceCheck::kUsable;
    }
    return state == gfx::kOk ? DeviceCheck::kUsable : DeviceCheck::kRetry;
}
