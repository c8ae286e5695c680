/*
 * Sets up and clears the image registry and carries render-target images through device loss.
 * ReleaseRenderTargetImages drops each target's surface and frame-0 texture, leaving that slot
 * null. NotifyRenderTargetsReset passes the reset on to each render-to-surface object.
 * RecreateRenderTargetImages rebuilds the targets whose frame-0 slot is null and refills them from
 * their backups.
 */
#include "engine/graphics/image_list.h"

#include "engine/graphics/graphics_state.h"
#include "engine/graphics/image_internal.h"
#include "platform/gfxutil/render_to_surface.h"
#include "platform/gfxutil/texture_util.h"

namespace {

ImageRegistry& Registry() { return gGraphics.images; }

}  // namespace

void CreateImageList() {
    // Freeing first means a second create discards every existing image instead of keeping it.
    FreeImageList();
    ImageRegistry& reg = Registry();
    reg.created = true;
    reg.autoCenter = 0;
}

void FreeImageList() {
    ImageRegistry& reg = Registry();
    // The lock copy is held outside the slots, so clearing the slots would not destroy it.
    if (reg.lockCopy) {
        DestroyImage(reg.lockCopy);
        reg.lockCopy = nullptr;
    }
    reg.slots.Clear();
    reg.created = false;
    // With no images left, the target falls back to the back buffer and is marked inactive.
    gGraphics.renderTargetActive = 0;
    gGraphics.currentTarget = kBackBufferHandle;
}

void ReleaseRenderTargetImages() {
    Registry().slots.ForEach([](int32_t, ImageRecord& image) {
        if (!image.renderTarget) return;
        RenderTargetRecord* rt = image.renderTarget;
        gfx::SafeRelease(rt->surface);
        if (!image.textures.empty()) gfx::SafeRelease(image.textures[0]);
        if (rt->renderToSurface) rt->renderToSurface->OnLostDevice();
    });
}

void NotifyRenderTargetsReset() {
    Registry().slots.ForEach([](int32_t, ImageRecord& image) {
        if (image.renderTarget && image.renderTarget->renderToSurface)
            image.renderTarget->renderToSurface->OnResetDevice();
    });
}

bool RecreateRenderTargetImages() {
    gfx::Device* device = gGraphics.device;
    // Handles count from 1, so the loop runs up to Count inclusive.
    for (int32_t handle = 1; handle <= Registry().slots.Count(); ++handle) {
        ImageRecord* image = Registry().slots.Find(handle);
        // A null frame-0 slot is the mark ReleaseRenderTargetImages leaves; targets that still
        // hold a texture are skipped.
        if (!image || !image->renderTarget || image->textures.empty() || image->textures[0]) continue;
        if (!device) return false;
        RenderTargetRecord* rt = image->renderTarget;
        uint32_t w = uint32_t(image->sourceWidth), h = uint32_t(image->sourceHeight);
        gfx::Texture* texture = nullptr;
        // A render-target texture is tried first, then a plain one of the same size. If both fail,
        // the function returns false and any later targets stay released.
        if (gfx::Failed(gfxutil::CreateTexture(device, w, h, 1, gfx::kUsageRenderTarget, gfx::kFormatA8R8G8B8,
                                               gfx::kPoolDefault, &texture)) &&
            gfx::Failed(gfxutil::CreateTexture(device, w, h, 1, 0, gfx::kFormatA8R8G8B8, gfx::kPoolDefault, &texture)))
            return false;
        image->textures[0] = texture;
        texture->GetSurfaceLevel(0, &rt->surface);
        if (rt->backup && rt->surface)
            gfxutil::LoadSurfaceFromSurface(rt->surface, nullptr, rt->backup, nullptr, gfxutil::kFilterNone, 0);
    }
    return true;
}
