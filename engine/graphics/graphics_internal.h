#pragma once
#include <cstdint>

#include "platform/gfx/device.h"

// What the other subsystems may ask of the graphics state (fonts draw on the device, the
// frame update restores it); they never reach the state itself.

// The engine's device; null before start-up and after shutdown.
gfx::Device* EngineDevice();
// The factory that made it (for its capabilities); null likewise.
gfx::Factory* EngineFactory();
// The format every image texture is made in.
gfx::Format EngineTextureFormat();
// The graphic mode's size in pixels (not the viewport's); 0 before a mode is set.
uint32_t EngineModeWidth();
uint32_t EngineModeHeight();
// The draw colour (also the text colour), ARGB.
uint32_t CurrentDrawColor();

enum class DeviceCheck {
    kUsable,     // no device, or one that works (reset again if it had to be)
    kStillLost,  // the device cannot be reset yet
    kRetry,      // a reset or the check failed: pump messages and ask again
};
// After a minimise: tests the device and resets it with the kept presentation parameters
// when it may be reset.
DeviceCheck ResetDeviceIfLost();
