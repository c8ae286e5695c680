#pragma once
// Opens and closes scenes on a surface other than the back buffer, with its own D16 depth
// buffer; the device's render target, depth buffer and viewport are put back afterwards.

#include "platform/gfx/device.h"

namespace gfxutil {

class RenderToSurface {
public:
    // Fails (null) without a device or with a zero size.
    static RenderToSurface* Create(gfx::Device* device, uint32_t width, uint32_t height, gfx::Format format,
                                   bool depthStencil, gfx::Format depthFormat);
    ~RenderToSurface();
    RenderToSurface(const RenderToSurface&) = delete;
    RenderToSurface& operator=(const RenderToSurface&) = delete;

    // viewport null: the whole surface. A surface that cannot be a render target is drawn
    // through an intermediate target and copied in at EndScene.
    gfx::Result BeginScene(gfx::Surface* surface, const gfx::Viewport* viewport);
    gfx::Result EndScene(uint32_t mipFilter);
    // The depth buffer and intermediate target live in the default pool: released on loss,
    // made again on reset.
    gfx::Result OnLostDevice();
    gfx::Result OnResetDevice();

    bool InScene() const { return target_ != nullptr; }

private:
    RenderToSurface() = default;
    gfx::Device* device_ = nullptr;
    uint32_t width_ = 0, height_ = 0;
    gfx::Format format_ = gfx::kFormatUnknown;
    bool depthStencil_ = false;
    gfx::Format depthFormat_ = gfx::kFormatUnknown;
    gfx::Surface* depth_ = nullptr;
    gfx::Surface* intermediate_ = nullptr;
    // While in a scene:
    gfx::Surface* target_ = nullptr;       // the caller's surface
    gfx::Surface* savedTarget_ = nullptr;  // the device's previous render target
    gfx::Surface* savedDepth_ = nullptr;
    gfx::Viewport savedViewport_{};
    bool throughIntermediate_ = false;
};

gfx::Result CreateRenderToSurface(gfx::Device* device, uint32_t width, uint32_t height, gfx::Format format,
                                  bool depthStencil, gfx::Format depthFormat, RenderToSurface** out);

}  // namespace gfxutil
