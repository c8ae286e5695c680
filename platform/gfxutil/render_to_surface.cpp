/*
 * Redirects drawing to a caller's surface for the span of one scene. BeginScene saves the device's
 * render target, depth surface and viewport, then installs the surface, or an intermediate target
 * when the surface cannot be one, together with this object's depth surface. EndScene copies the
 * intermediate back and restores the saved state. Calls must alternate BeginScene and EndScene; a
 * second BeginScene while in a scene is refused.
 */
#include "platform/gfxutil/render_to_surface.h"

#include "platform/gfxutil/texture_util.h"

namespace gfxutil {

RenderToSurface* RenderToSurface::Create(gfx::Device* device, uint32_t width, uint32_t height, gfx::Format format,
                                         bool depthStencil, gfx::Format depthFormat) {
    if (!device || width == 0 || height == 0) return nullptr;
    RenderToSurface* r = new RenderToSurface();
    r->device_ = device;
    r->width_ = width;
    r->height_ = height;
    r->format_ = format;
    r->depthStencil_ = depthStencil;
    r->depthFormat_ = depthFormat;
    // Creates the depth surface now; the intermediate target is made only when a BeginScene needs
    // it.
    r->OnResetDevice();
    return r;
}

RenderToSurface::~RenderToSurface() {
    // An open scene is closed first, so the device gets its saved state back before the surfaces
    // are released.
    if (target_) EndScene(0);
    OnLostDevice();
}

gfx::Result RenderToSurface::OnLostDevice() {
    gfx::SafeRelease(depth_);
    gfx::SafeRelease(intermediate_);
    return gfx::kOk;
}

gfx::Result RenderToSurface::OnResetDevice() {
    if (depthStencil_ && !depth_) device_->CreateDepthStencilSurface(width_, height_, depthFormat_, &depth_);
    return gfx::kOk;
}

gfx::Result RenderToSurface::BeginScene(gfx::Surface* surface, const gfx::Viewport* viewport) {
    if (!surface || target_) return gfx::kErrInvalidCall;
    // The saved objects are released at EndScene, or below when no render target can be set.
    device_->GetRenderTarget(0, &savedTarget_);
    device_->GetDepthStencilSurface(&savedDepth_);
    device_->GetViewport(&savedViewport_);
    throughIntermediate_ = false;
    if (gfx::Failed(device_->SetRenderTarget(0, surface))) {
        // The intermediate uses this object's width, height and format, not the surface's.
        if (!intermediate_) device_->CreateRenderTarget(width_, height_, format_, &intermediate_);
        if (!intermediate_ || gfx::Failed(device_->SetRenderTarget(0, intermediate_))) {
            gfx::SafeRelease(savedTarget_);
            gfx::SafeRelease(savedDepth_);
            return gfx::kErrInvalidCall;
        }
        // Start from the surface's picture so that drawing adds to it.
        LoadSurfaceFromSurface(intermediate_, nullptr, surface, nullptr, kFilterNone, 0);
        throughIntermediate_ = true;
    }
    device_->SetDepthStencilSurface(depth_);
    // With a null viewport, the whole surface is used with a depth range of 0 to 1.
    gfx::Viewport vp = viewport ? *viewport : gfx::Viewport{0, 0, surface->Width(), surface->Height(), 0.0f, 1.0f};
    device_->SetViewport(&vp);
    // The reference keeps the caller's surface alive until EndScene copies into it and releases
    // it.
    surface->AddRef();
    target_ = surface;
    return device_->BeginScene();
}

gfx::Result RenderToSurface::EndScene(uint32_t) {
    if (!target_) return gfx::kErrInvalidCall;
    gfx::Result r = device_->EndScene();
    if (throughIntermediate_ && intermediate_)
        LoadSurfaceFromSurface(target_, nullptr, intermediate_, nullptr, kFilterNone, 0);
    // The previous target is set back only if one was saved; depth surface and viewport are always
    // restored.
    if (savedTarget_) device_->SetRenderTarget(0, savedTarget_);
    device_->SetDepthStencilSurface(savedDepth_);
    device_->SetViewport(&savedViewport_);
    gfx::SafeRelease(savedTarget_);
    gfx::SafeRelease(savedDepth_);
    gfx::SafeRelease(target_);
    return r;
}

gfx::Result CreateRenderToSurface(gfx::Device* device, uint32_t width, uint32_t height, gfx::Format format,
                                  bool depthStencil, gfx::Format depthFormat, RenderToSurface** out) {
    // A null result pointer is an argument error; a refused Create (no device, zero size) becomes
    // kErrInvalidCall.
    if (!out) return gfx::kErrInvalidArg;
    *out = RenderToSurface::Create(device, width, height, format, depthStencil, depthFormat);
    return *out ? gfx::kOk : gfx::kErrInvalidCall;
}

}  // namespace gfxutil
