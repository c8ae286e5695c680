/*
 * Sets the device states that the 2D and 3D modes start from, and clears the screen when a mode
 * begins. SetModeStartStates takes the values that differ between the modes.
 */
#include "engine/graphics/mode_states.h"

#include "engine/graphics/graphics_state.h"
#include "engine/graphics/render_states.h"

void SetModeStartStates(const gfxutil::Matrix& projection, uint32_t minMagFilter, uint32_t mipFilter,
                        uint32_t address) {
    GraphicsState& g = gGraphics;
    // Without a device the transforms are skipped, but the cached stage and sampler setters still
    // run.
    if (g.device) {
        gfxutil::Matrix world = gfxutil::MatrixIdentity();
        gfxutil::Matrix view = gfxutil::MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
        g.device->SetTransform(gfx::kTransformWorld, &world);
        g.device->SetTransform(gfx::kTransformView, &view);
        g.device->SetTransform(gfx::kTransformProjection, &projection);
    }

    // Stage 0 reads texture coordinate set 0; colour and alpha both use modulate, though only the
    // first alpha argument is set here.
    SetTextureStageStateCached(0, gfx::kTssTexCoordIndex, 0);
    SetTextureStageStateCached(0, gfx::kTssColorArg1, gfx::kTaTexture);
    SetTextureStageStateCached(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
    SetTextureStageStateCached(0, gfx::kTssColorOp, gfx::kTopModulate);
    SetTextureStageStateCached(0, gfx::kTssAlphaOp, gfx::kTopModulate);
    SetTextureStageStateCached(0, gfx::kTssAlphaArg1, gfx::kTaTexture);

    SetSamplerStateCached(gfx::kSampMinFilter, minMagFilter);
    SetSamplerStateCached(gfx::kSampMagFilter, minMagFilter);
    SetSamplerStateCached(gfx::kSampMipFilter, mipFilter);
    SetSamplerStateCached(gfx::kSampAddressU, address);
    SetSamplerStateCached(gfx::kSampAddressV, address);
}

void PresentClearedScreen(uint32_t clearFlags) {
    GraphicsState& g = gGraphics;
    if (!g.device) return;
    // The open scene is ended before clearing and presenting, and inScene is reset so that the
    // flag matches the device.
    if (g.inScene) {
        g.device->EndScene();
        g.inScene = 0;
    }
    // Depth is cleared to 1.0 and stencil to 0 wherever clearFlags names them.
    g.device->Clear(0, nullptr, clearFlags, 0x00000000u, 1.0f, 0);
    g.device->Present(nullptr, nullptr, nullptr, nullptr);
}
