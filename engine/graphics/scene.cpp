/*
 * Wraps the graphics device held in the global graphics state: opening and closing the frame's
 * scene, clearing, the packed ARGB clear and draw colours, the viewport and the 3D start state.
 * BeginScene and EndFrame share the inScene flag, so a scene is opened at most once and presented
 * only when one was open. Every function that calls the device first checks that a device exists.
 * The colour setters only store values, and ClearScreen reads clearColor at the moment it clears.
 */
#include "engine/graphics/scene.h"

#include "engine/graphics/graphics_state.h"
#include "engine/graphics/mode_states.h"
#include "engine/graphics/render_states.h"
#include "engine/scene3d/scene_lifecycle.h"
#include "platform/gfxutil/matrix.h"

void BeginScene() {
    GraphicsState& g = gGraphics;
    // The inScene check keeps the device's begin from nesting, and nothing is opened while a
    // render target is active or before a device exists.
    if (g.renderTargetActive || g.inScene || !g.device) return;
    g.device->BeginScene();
    g.inScene = 1;
}

int32_t EndFrame() {
    GraphicsState& g = gGraphics;
    if (!g.inScene) return 0;
    // The flag is dropped before the device check, so the next BeginScene can open a scene even
    // when this call has no device to end or present.
    g.inScene = 0;
    if (!g.device) return 0;
    g.device->EndScene();
    return g.device->Present(nullptr, nullptr, nullptr, nullptr);
}

void ClearScreen() {
    GraphicsState& g = gGraphics;
    if (!g.device) return;
    g.device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, g.clearColor, 1.0f, 0);
}

void SetClearColor(uint8_t r, uint8_t g, uint8_t b) {
    // Alpha is forced to 0xFF; for example, (255, 128, 0) packs to 0xFFFF8000.
    gGraphics.clearColor = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

void SetClearColorValue(uint32_t argb) { gGraphics.clearColor = argb; }

void SetDrawColor(int32_t r, int32_t g, int32_t b, int32_t a) {
    // Each channel keeps only its low byte, so 256 becomes 0 and -1 becomes 255.
    gGraphics.drawColor =
        (uint32_t(a) & 0xFF) << 24 | (uint32_t(r) & 0xFF) << 16 | (uint32_t(g) & 0xFF) << 8 | (uint32_t(b) & 0xFF);
}

void SetDrawColorValue(uint32_t argb) { gGraphics.drawColor = argb; }

int32_t GetDrawColorRed() { return (gGraphics.drawColor >> 16) & 0xFF; }
int32_t GetDrawColorGreen() { return (gGraphics.drawColor >> 8) & 0xFF; }
int32_t GetDrawColorBlue() { return gGraphics.drawColor & 0xFF; }

void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    GraphicsState& g = gGraphics;
    // Depth runs from 0 to 1; the rectangle is kept in the state even when there is no device to
    // pass it to yet.
    g.viewport = gfx::Viewport{x, y, width, height, 0.0f, 1.0f};
    if (g.device) g.device->SetViewport(&g.viewport);
}

void Setup3DMode() {
    GraphicsState& g = gGraphics;
    // A 45 degree (quarter-pi) vertical field of view with the aspect taken from the mode size,
    // for example 640 / 480 = 1.333, and near and far planes at 1 and 1000.
    SetModeStartStates(
        gfxutil::MatrixPerspectiveFovLH(0.7853982f, float(g.modeWidth) / float(g.modeHeight), 1.0f, 1000.0f),
        gfx::kFilterLinear, gfx::kFilterLinear, gfx::kAddressWrap);

    // Stage 1 reads texture coordinate set 1 and multiplies its texture's colour and alpha by the
    // result of stage 0.
    SetTextureStageStateCached(1, gfx::kTssTexCoordIndex, 1);
    SetTextureStageStateCached(1, gfx::kTssColorArg1, gfx::kTaTexture);
    SetTextureStageStateCached(1, gfx::kTssColorArg2, gfx::kTaCurrent);
    SetTextureStageStateCached(1, gfx::kTssColorOp, gfx::kTopModulate);
    SetTextureStageStateCached(1, gfx::kTssAlphaOp, gfx::kTopModulate);
    SetTextureStageStateCached(1, gfx::kTssAlphaArg1, gfx::kTaTexture);
    SetTextureStageStateCached(1, gfx::kTssAlphaArg2, gfx::kTaCurrent);

    SetRenderStateCached(gfx::kRsDitherEnable, 0);
    SetRenderStateCached(gfx::kRsZEnable, 1);
    SetRenderStateCached(gfx::kRsLighting, 1);
    // Ambient light 128, 128, 128 as an opaque colour.
    SetRenderStateCached(gfx::kRsAmbient, static_cast<int32_t>(0xFF808080u));
    // Standard alpha blending: source times its alpha plus destination times one minus that alpha.
    SetRenderStateCached(gfx::kRsAlphaBlendEnable, 1);
    SetRenderStateCached(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
    SetRenderStateCached(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);

    PresentClearedScreen(gfx::kClearTarget | gfx::kClearZBuffer);
    if (g.device) {
        // Both stages are left with no texture bound.
        g.device->SetTexture(0, nullptr);
        g.device->SetTexture(1, nullptr);
    }
    // Stage 1's arguments stay set but its colour operation is turned off, so only stage 0
    // contributes until stage 1 is switched back on.
    SetTextureStageStateCached(1, gfx::kTssColorOp, gfx::kTopDisable);
    ResetScene3D();
}
