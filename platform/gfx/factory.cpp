// The device factory: adapter 0 is SDL's display 0, its modes reported in our format codes.

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gfx/device_impl.h"
#include "platform/os/window.h"

namespace gfx {

namespace {

// Display formats: what a screen can show. Back buffers may add alpha to them.
bool IsDisplayFormat(Format f) { return f == kFormatX8R8G8B8 || f == kFormatR5G6B5 || f == kFormatX1R5G5B5; }

// Maps an SDL pixel format to one of the three display formats. Both 15-bit SDL layouts become
// X1R5G5B5, so the alpha-carrying one is reported as a display format too.
Format FromSdlFormat(uint32_t sdl) {
    switch (sdl) {
    case SDL_PIXELFORMAT_RGB565: return kFormatR5G6B5;
    case SDL_PIXELFORMAT_RGB555:
    case SDL_PIXELFORMAT_ARGB1555: return kFormatX1R5G5B5;
    default: return kFormatX8R8G8B8;  // 24- and 32-bit modes, and anything deeper
    }
}

// Bits per pixel, e.g. 4 bytes gives 32; CheckDeviceType compares these values to test full-screen
// pairings.
int Depth(Format f) { return BytesPerPixel(f) * 8; }

bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Builds the distinct modes of display 0 that map to `format`, in SDL's order. GetAdapterModeCount
// and EnumAdapterModes each rebuild this list per call, so an index stays valid only while SDL's
// list is unchanged.
std::vector<DisplayMode> ModesOf(Format format) {
    std::vector<DisplayMode> modes;
    if (!VideoUp()) {
        // Without SDL video there is one 800x600 mode at 60 Hz, listed only under X8R8G8B8; any
        // other format gets an empty list.
        if (format == kFormatX8R8G8B8) modes.push_back({800, 600, 60, kFormatX8R8G8B8});
        return modes;
    }
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        // A mode SDL fails to report is skipped instead of ending the scan.
        if (SDL_GetDisplayMode(0, i, &m) != 0 || FromSdlFormat(m.format) != format) continue;
        // A refresh rate SDL leaves unknown (0 or below) becomes 60.
        DisplayMode d{uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate > 0 ? m.refresh_rate : 60), format};
        // Several SDL formats map to one of ours, so duplicates are dropped and the first kept.
        // Example: 1024x768 at 60 listed at 24 and 32 bits yields a single X8R8G8B8 entry.
        bool dup = false;
        for (const DisplayMode& e : modes)
            dup = dup || (e.width == d.width && e.height == d.height && e.refreshRate == d.refreshRate);
        if (!dup) modes.push_back(d);
    }
    return modes;
}

}  // namespace

Factory* CreateFactory(uint32_t sdkVersion) {
    // A mismatched version gets null rather than a factory.
    if (sdkVersion != kSdkVersion) return nullptr;
    return new Factory;
}

// Adapter 0 is the only one; the other methods reject any other index.
uint32_t Factory::GetAdapterCount() const { return 1; }

Result Factory::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) {
    if (adapter != 0 || !mode) return kErrInvalidCall;
    SDL_DisplayMode m;
    // If video is down or SDL fails, the same 800x600 fallback as ModesOf is reported, still with
    // kOk.
    if (VideoUp() && SDL_GetDesktopDisplayMode(0, &m) == 0) {
        *mode = DisplayMode{uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate > 0 ? m.refresh_rate : 60),
                            FromSdlFormat(m.format)};
    } else {
        *mode = DisplayMode{800, 600, 60, kFormatX8R8G8B8};
    }
    return kOk;
}

Result Factory::CheckDeviceType(uint32_t adapter, uint32_t deviceType, Format displayFormat, Format backBufferFormat,
                                int32_t windowed) {
    if (adapter != 0) return kErrInvalidCall;
    if (deviceType != kDeviceHardware) return kErrNotAvailable;
    if (!IsDisplayFormat(displayFormat)) return kErrNotAvailable;
    // Back buffers must fall in the code range from A8R8G8B8 to A1R5G5B5.
    if (backBufferFormat < kFormatA8R8G8B8 || backBufferFormat > kFormatA1R5G5B5) return kErrNotAvailable;
    // Full screen shows the back buffer as it is: same depth as the display format.
    if (!windowed && Depth(backBufferFormat) != Depth(displayFormat)) return kErrNotAvailable;
    // At 16 bits the layouts differ: an R5G6B5 display takes only an R5G6B5 back buffer, and an
    // X1R5G5B5 display refuses one. Windowed mode skips all three of these checks. Example: an
    // X8R8G8B8 display with an R5G6B5 back buffer passes windowed but fails full screen on depth.
    if (!windowed && displayFormat == kFormatR5G6B5 && backBufferFormat != kFormatR5G6B5) return kErrNotAvailable;
    if (!windowed && displayFormat == kFormatX1R5G5B5 && backBufferFormat == kFormatR5G6B5) return kErrNotAvailable;
    return kOk;
}

Result Factory::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, Format adapterFormat, uint32_t usage,
                                  uint32_t resourceType, Format checkFormat) {
    if (adapter != 0) return kErrInvalidCall;
    if (deviceType != kDeviceHardware || !IsDisplayFormat(adapterFormat)) return kErrNotAvailable;
    // Depth-stencil queries accept only D16. They are answered before the resource type is looked
    // at.
    if (usage & kUsageDepthStencil) return checkFormat == kFormatD16 ? kOk : kErrNotAvailable;
    if (resourceType != kResourceTexture && resourceType != kResourceSurface) return kErrNotAvailable;
    if (!IsColourFormat(checkFormat)) return kErrNotAvailable;
    // Test hook: when set, A8R8G8B8 is refused unless it is asked for as a render target.
    if (test::ArgbTexturesUnavailable() && checkFormat == kFormatA8R8G8B8 && !(usage & kUsageRenderTarget))
        return kErrNotAvailable;
    return kOk;
}

uint32_t Factory::GetAdapterModeCount(uint32_t adapter, Format format) {
    if (adapter != 0) return 0;
    return uint32_t(ModesOf(format).size());
}

Result Factory::EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode* mode) {
    if (adapter != 0 || !mode) return kErrInvalidCall;
    std::vector<DisplayMode> modes = ModesOf(format);
    if (index >= modes.size()) return kErrInvalidCall;
    *mode = modes[index];
    return kOk;
}

Result Factory::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* id) {
    if (adapter != 0 || !id) return kErrInvalidCall;
    // Zeroing first leaves every unset field and string tail zero. snprintf truncates each string
    // to its buffer.
    std::memset(id, 0, sizeof *id);
    const char* driver = VideoUp() ? SDL_GetCurrentVideoDriver() : nullptr;
    std::snprintf(id->driver, sizeof id->driver, "kestrix-soft");
    std::snprintf(id->description, sizeof id->description, "Kestrix software renderer (%s)",
                  driver ? driver : "no display");
    std::snprintf(id->deviceName, sizeof id->deviceName, "DISPLAY1");
    return kOk;
}

Result Factory::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) {
    if (adapter != 0 || !caps) return kErrInvalidCall;
    if (deviceType != kDeviceHardware) return kErrNotAvailable;
    // Every capability not assigned below stays zero.
    std::memset(caps, 0, sizeof *caps);
    caps->deviceType = kDeviceHardware;
    caps->presentationIntervals = kPresentIntervalOne | kPresentIntervalImmediate;
    // Transforms and lighting run on the CPU: no hardware transform-and-light bit.
    caps->devCaps = 0;
    caps->primitiveMiscCaps = kPrimMiscCapsClipTlVerts;
    caps->srcBlendCaps = caps->destBlendCaps = 0x1FFF;
    caps->alphaCmpCaps = caps->zCmpCaps = 0xFF;
    caps->textureFilterCaps = 0x03000300;  // point and linear for min and mag
    caps->textureAddressCaps = 0x1F;
    caps->maxTextureWidth = caps->maxTextureHeight = 8192;
    caps->maxTextureBlendStages = kTextureStageCount;
    caps->maxSimultaneousTextures = kTextureStageCount;
    caps->maxActiveLights = 8;
    caps->maxPrimitiveCount = 1u << 24;
    caps->maxStreams = 1;
    caps->maxPointSize = 1.0f;
    return kOk;
}

Result Factory::CreateDevice(uint32_t adapter, uint32_t deviceType, os::Window* focusWindow, uint32_t behaviourFlags,
                             PresentParameters* params, Device** device) {
    // Cleared before any other check, so each failure below leaves the caller with null.
    if (!device) return kErrInvalidCall;
    *device = nullptr;
    if (adapter != 0 || !params) return kErrInvalidCall;
    if (deviceType != kDeviceHardware) return kErrNotAvailable;
    // The caller's parameters are written back only once the buffers exist; failures leave them
    // untouched.
    PresentParameters pp = *params;
    if (!pp.deviceWindow) pp.deviceWindow = focusWindow;
    // A zero width or height takes both from the window. Example: 0x0 on a 1280x720 window becomes
    // 1280x720. No window, or a non-positive size, is an invalid call.
    if (pp.backBufferWidth == 0 || pp.backBufferHeight == 0) {
        int w = 0, h = 0;
        if (pp.deviceWindow) os::GetBackBufferSize(pp.deviceWindow, &w, &h);
        if (w <= 0 || h <= 0) return kErrInvalidCall;
        pp.backBufferWidth = uint32_t(w);
        pp.backBufferHeight = uint32_t(h);
    }
    if (pp.backBufferFormat == kFormatUnknown && pp.windowed) {
        DisplayMode desktop;
        // The result is ignored, since adapter 0 with a valid pointer always fills the mode.
        GetAdapterDisplayMode(0, &desktop);
        pp.backBufferFormat = desktop.format;
    }
    if (pp.backBufferFormat < kFormatA8R8G8B8 || pp.backBufferFormat > kFormatA1R5G5B5) return kErrInvalidCall;
    // Depth-stencil formats are checked only when the automatic buffer is enabled.
    if (pp.enableAutoDepthStencil && pp.autoDepthStencilFormat != kFormatD16 && pp.autoDepthStencilFormat != 71 &&
        pp.autoDepthStencilFormat != 75 && pp.autoDepthStencilFormat != 77)
        return kErrInvalidCall;
    if (pp.backBufferWidth > 16384 || pp.backBufferHeight > 16384) return kErrInvalidCall;
    // A count of zero is treated as one and reported back to the caller.
    if (pp.backBufferCount == 0) pp.backBufferCount = 1;
    auto* d = new Device;
    Device::Impl* impl = d->impl();
    impl->pp = pp;
    impl->window = pp.deviceWindow;
    impl->behaviour = behaviourFlags;
    // The minimise count is taken only when this window is the current one.
    if (impl->window && os::CurrentWindow() == impl->window) impl->minimiseCount = os::MinimiseCount(impl->window);
    impl->SetDefaultStates();
    // The partly built device is released, and any buffer failure is reported as out of memory.
    if (Failed(impl->CreateBuffers())) {
        d->Release();
        return kErrOutOfMemory;
    }
    *params = pp;
    *device = d;
    return kOk;
}

}  // namespace gfx
