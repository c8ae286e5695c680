#pragma once
#include <cstdint>
#include <vector>

#include "engine/graphics/image_registry.h"
#include "engine/graphics/render_state_cache.h"
#include "engine/text/kx_string.h"
#include "platform/gfx/device.h"

// Device, display modes, render-state cache, image registry and lock copy.
struct GraphicsState {
    // --- Device, display modes and render states ---------------------------------------
    gfx::Factory* direct3D = nullptr;
    gfx::Device* device = nullptr;
    gfx::PresentParameters presentParameters;  // kept for device resets
    gfx::Format fullScreenFormat = gfx::kFormatUnknown;
    gfx::Format textureFormat = gfx::kFormatUnknown;  // every image texture is made in it
    uint32_t modeWidth = 0;
    uint32_t modeHeight = 0;
    int32_t screenDepth = 0;                     // 16 or 32 as asked, whatever the back buffer really is
    std::vector<gfx::DisplayMode> displayModes;  // distinct (width, height, bits) of adapter 0
    uint32_t displayModeCount = 0;
    String adapterDescription;
    uint32_t initialTextureMemory = 0;
    gfx::Viewport viewport{};

    RenderStateCache states = InitialRenderStateCache();
    uint8_t inScene = 0;
    // Set by SetRenderTarget: while a render target is active the device scene stays shut.
    uint8_t renderTargetActive = 0;
    uint32_t currentTarget = 0xFFFFFFFFu;
    int32_t textureFilter = 0;
    uint32_t clearColor = 0xFF000000u;
    uint32_t drawColor = 0xFFFFFFFFu;

    // --- Image registry and lock copy (image subsystem) ---------------------------------
    ImageRegistry images;
};

// Reached only by this subsystem's own code; the others call its functions.
extern GraphicsState gGraphics;
