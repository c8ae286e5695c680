/*
 * Gives an image record a drawable part: a default-pool texture as frame 0, its level-0 surface, a
 * RenderToSurface helper with a 16-bit depth buffer, and a system-memory backup surface.
 * SetRenderTarget switches between the screen and such an image, and Begin/EndRenderTargetDrawing
 * close and reopen the device scene around the drawing, with the end copying the picture into the
 * backup. gGraphics.currentTarget and renderTargetActive record the active target, so a switch to
 * the screen first ends the drawing into the image.
 */
#include "engine/graphics/render_targets.h"

#include "engine/graphics/graphics_state.h"
#include "engine/graphics/image_internal.h"
#include "engine/graphics/images.h"
#include "platform/gfxutil/render_to_surface.h"
#include "platform/gfxutil/texture_util.h"

namespace {

gfx::Device* Device() { return gGraphics.device; }

}  // namespace

bool CreateRenderTarget(ImageRecord* image, uint32_t width, uint32_t height) {
    gfx::Device* device = Device();
    // With no device or no frame-0 texture nothing changes; otherwise the record is allocated here
    // and stays attached even if texture creation then fails.
    if (!device || image->textures.empty()) return false;
    if (!image->renderTarget) image->renderTarget = new RenderTargetRecord();
    RenderTargetRecord* rt = image->renderTarget;
    gfx::Texture* texture = nullptr;
    // Render-target usage is tried first, then a plain texture; false comes only when both fail.
    if (gfx::Failed(gfxutil::CreateTexture(device, width, height, 1, gfx::kUsageRenderTarget, gfx::kFormatA8R8G8B8,
                                           gfx::kPoolDefault, &texture)) &&
        gfx::Failed(
            gfxutil::CreateTexture(device, width, height, 1, 0, gfx::kFormatA8R8G8B8, gfx::kPoolDefault, &texture)))
        return false;
    // The old frame-0 texture is released only after its replacement exists.
    gfx::SafeRelease(image->textures[0]);
    image->textures[0] = texture;
    gfx::SafeRelease(rt->surface);
    texture->GetSurfaceLevel(0, &rt->surface);
    // The surface's own description, not the requested width and height, sizes the helper and the
    // backup.
    gfx::SurfaceDesc desc{};
    rt->surface->GetDesc(&desc);
    // Any earlier helper is deleted and rebuilt, so a repeated call does not keep two.
    delete rt->renderToSurface;
    rt->renderToSurface =
        gfxutil::RenderToSurface::Create(device, desc.width, desc.height, desc.format, true, gfx::kFormatD16);
    gfx::SafeRelease(rt->backup);
    device->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format, gfx::kPoolSystemMem, &rt->backup);
    return true;
}

void DestroyRenderTarget(ImageRecord* image) {
    RenderTargetRecord* rt = image->renderTarget;
    if (!rt) return;
    gfx::SafeRelease(rt->surface);
    gfx::SafeRelease(rt->backup);
    delete rt->renderToSurface;
    delete rt;
    image->renderTarget = nullptr;
}

void BeginRenderTargetDrawing(ImageRecord* image) {
    RenderTargetRecord* rt = image ? image->renderTarget : nullptr;
    if (!rt || !rt->surface || !rt->renderToSurface) return;
    // The device scene is closed while the target is drawn into; the flag remembers to
    // reopen it afterwards.
    if (gGraphics.inScene) Device()->EndScene();
    rt->renderToSurface->BeginScene(rt->surface, nullptr);
}

void EndRenderTargetDrawing(ImageRecord* image) {
    RenderTargetRecord* rt = image ? image->renderTarget : nullptr;
    // Does nothing unless the helper is actually inside a scene, so an unmatched end is harmless.
    if (!rt || !rt->renderToSurface || !rt->renderToSurface->InScene()) return;
    rt->renderToSurface->EndScene(0);
    if (gGraphics.inScene) Device()->BeginScene();
    // The copy runs after the device scene is reopened, from the drawn surface into the
    // system-memory backup.
    if (rt->surface && rt->backup)
        gfxutil::LoadSurfaceFromSurface(rt->backup, nullptr, rt->surface, nullptr, gfxutil::kFilterNone, 0);
}

uint32_t CreateRenderTargetImage(uint32_t w, uint32_t h) {
    // A zero width or height, or no device, gives handle 0.
    if (!Device() || w == 0 || h == 0) return 0;
    ImageRecord* image = NewImageRecord(1);
    image->width = image->sourceWidth = float(w);
    image->height = image->sourceHeight = float(h);
    image->uExtent = image->vExtent = 1.0f;
    CreateRenderTarget(image, w, h);
    return FinishNewImage(image);
}

void SetRenderTarget(uint32_t handle) {
    GraphicsState& g = gGraphics;
    // Switching to the screen first ends drawing into the active image, which also refreshes its
    // backup.
    if (IsScreenHandle(handle)) {
        if (g.renderTargetActive) {
            EndRenderTargetDrawing(FindImage(g.currentTarget));
            g.renderTargetActive = 0;
        }
        g.currentTarget = kBackBufferHandle;
        if (g.device) {
            gfx::Surface* back = nullptr;
            // GetBackBuffer adds a reference to the surface, released once it is set as target 0.
            if (gfx::Succeeded(g.device->GetBackBuffer(0, 0, 0, &back)) && back) g.device->SetRenderTarget(0, back);
            gfx::SafeRelease(back);
        }
        return;
    }
    ImageRecord* image = FindImage(handle);
    // A handle without a render-target part leaves the current target as it was.
    if (!image || !image->renderTarget) return;
    BeginRenderTargetDrawing(image);
    g.currentTarget = handle;
    g.renderTargetActive = 1;
}
