// The device: life cycle and loss, frame, clears and viewport.

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/gfx/device_impl.h"
#include "platform/os/window.h"

namespace gfx {

namespace {

// The budget is 512 MiB (512 << 20 = 536870912 bytes). GetAvailableTextureMem reports what the
// tracker's byte count leaves of it.
constexpr uint64_t kTextureBudget = uint64_t(512) << 20;

// This check relies on the Format enum order: only values from kFormatA8R8G8B8 through
// kFormatA1R5G5B5 inclusive pass. Reset refuses every other format.
bool IsBackBufferFormat(Format f) { return f >= kFormatA8R8G8B8 && f <= kFormatA1R5G5B5; }

// Clips r in place and reports whether anything remains. For example, {10,10,50,50} clipped to
// {0,0,32,32} becomes {10,10,32,32} and returns true. An empty result returns false, but r has
// still been changed.
bool Intersect(Rect* r, const Rect& clip) {
    r->left = std::max(r->left, clip.left);
    r->top = std::max(r->top, clip.top);
    r->right = std::min(r->right, clip.right);
    r->bottom = std::min(r->bottom, clip.bottom);
    return r->left < r->right && r->top < r->bottom;
}

}  // namespace

// Called by Reset after ReleaseBuffers, so all four surface pointers are null on entry. It builds
// the back buffer and, when asked, a D16 depth surface at the parameter size, makes them the
// current targets and resets the viewport.
Result Device::Impl::CreateBuffers() {
    uint32_t w = pp.backBufferWidth, h = pp.backBufferHeight;
    backBuffer = NewSurface(w, h, pp.backBufferFormat, kPoolDefault, kUsageRenderTarget);
    if (!backBuffer) return kErrOutOfMemory;
    // The back buffer starts opaque black. The depth surface starts at all ones, the largest
    // 16-bit depth.
    FillStore(backBuffer->Store(), Rect{0, 0, int32_t(w), int32_t(h)}, 0xFF000000u);
    if (pp.enableAutoDepthStencil) {
        autoDepth = NewSurface(w, h, kFormatD16, kPoolDefault, kUsageDepthStencil);
        if (!autoDepth) return kErrOutOfMemory;
        FillStore(autoDepth->Store(), Rect{0, 0, int32_t(w), int32_t(h)}, 0xFFFFFFFFu);
    }
    // The targets hold their own references, so ReleaseBuffers can drop target and buffer pointers
    // independently. backBuffer and autoDepth keep the references made at creation.
    renderTarget = backBuffer;
    renderTarget->AddRef();
    depthTarget = autoDepth;
    if (depthTarget) depthTarget->AddRef();
    viewport = Viewport{0, 0, w, h, 0.0f, 1.0f};
    // The front copy survives a reset to the same size. A new size reallocates it as A8R8G8B8 and
    // blanks it. On allocation failure the targets are already set when kErrOutOfMemory returns.
    if (front.width != w || front.height != h) {
        front.Free();
        if (!front.Allocate(w, h, kFormatA8R8G8B8)) return kErrOutOfMemory;
        FillStore(&front, Rect{0, 0, int32_t(w), int32_t(h)}, 0xFF000000u);
    }
    frontVersion = ~uint64_t(0);  // a new back buffer: its version says nothing about the front copy
    return kOk;
}

// Brings the front copy up to date with the back buffer and returns whether the picture changed.
// Present treats false as an unchanged frame. Formats other than A8R8G8B8 and X8R8G8B8 are
// converted row by row. The two 32-bit formats are either handed over or compared and copied.
bool Device::Impl::KeepFront(SurfaceStore* bb) {
    const uint32_t w = bb->width, h = bb->height;
    const bool direct = bb->format == kFormatA8R8G8B8 || bb->format == kFormatX8R8G8B8;
    // A back buffer unchanged since the last present is already the front.
    if (direct && !bb->locked && bb->version == frontVersion && front.width == w && front.height == h) return false;
    PayOwedRows(bb);  // they are owed to the front about to be replaced
    // A converted format always counts as a change, and so does a switch between A8R8G8B8 and
    // X8R8G8B8.
    bool changed = !direct || front.format != bb->format;
    if (front.width != w || front.height != h) {
        front.Free();
        if (!front.Allocate(w, h, kFormatA8R8G8B8)) return true;  // the window gets the back buffer itself
        changed = true;
    }
    // Compared row by row: a screen that draws the same picture again shows as unchanged,
    // and a changed row differs within its first bytes.
    if (direct && !bb->locked && front.pitch == bb->pitch) {
        for (uint32_t y = 0; !changed && y < h; ++y) changed = std::memcmp(front.Row(y), bb->Row(y), size_t(w) * 4) != 0;
        HandOver(bb, &front);
        // Recording the version lets the next present take the early return if nothing draws in
        // between.
        frontVersion = bb->version;
        return changed;
    }
    // This path covers a locked buffer, a differing pitch or a non-32-bit format. Once one row
    // differs, every later row is copied without comparing.
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = front.Row(y);
        if (!direct) {
            RowToArgb(bb->format, bb->Row(y), reinterpret_cast<uint32_t*>(row), w);
        } else if (changed || std::memcmp(row, bb->Row(y), size_t(w) * 4) != 0) {
            std::memcpy(row, bb->Row(y), size_t(w) * 4);
            changed = true;
        }
    }
    front.format = direct ? bb->format : kFormatA8R8G8B8;
    // While the back buffer is locked, ~0 is stored in place of its version.
    frontVersion = bb->locked ? ~uint64_t(0) : bb->version;
    return changed;
}

// Each SafeRelease nulls its pointer, so a second call releases nothing.
void Device::Impl::ReleaseBuffers() {
    if (backBuffer) PayOwedRows(backBuffer->Store());  // it may outlive the front it owes to
    SafeRelease(renderTarget);
    SafeRelease(depthTarget);
    SafeRelease(backBuffer);
    SafeRelease(autoDepth);
}

// The device window, while it still exists (a fatal error may destroy it first).
static os::Window* LiveWindow(os::Window* window) { return window && os::CurrentWindow() == window ? window : nullptr; }

// Returns true while the window is minimised or the test hook forces loss. The sticky lost flag
// stays set after that ends, until Reset clears it.
bool Device::Impl::UpdateLost() {
    os::Window* w = LiveWindow(window);
    bool minimised = w && os::IsMinimised(w);
    // A minimise that came and went while nobody asked still loses the device.
    uint32_t count = w ? os::MinimiseCount(w) : minimiseCount;
    if (count != minimiseCount) {
        minimiseCount = count;
        lost = true;
    }
    if (minimised || forcedLost) lost = true;
    return minimised || forcedLost;
}

// ---- device life ----

Device::Device() : impl_(new Impl) {
    impl_->self = this;
    // The shared tracker supplies the texture byte count and the default-pool texture count read
    // by GetAvailableTextureMem and Reset.
    impl_->tracker = std::make_shared<DeviceTracker>();
}

// Order matters here: recorded draws complete while the targets still exist, then the buffers go,
// then the presenter, and the Impl last.
Device::~Device() {
    impl_->queue3D.reset();  // draws what is recorded and ends the threads
    impl_->SetDefaultStates();  // unpins the textures
    impl_->ReleaseBuffers();
    DestroyPresenter(impl_->presenter);
    delete impl_;
}

// Returns kErrDeviceLost while minimised or forced lost. It returns kErrDeviceNotReset once that
// has passed but Reset has not run, and kOk otherwise.
Result Device::TestCooperativeLevel() {
    if (impl_->UpdateLost()) return kErrDeviceLost;
    return impl_->lost ? kErrDeviceNotReset : kOk;
}

Result Device::Reset(PresentParameters* params) {
    if (!params) return kErrInvalidCall;
    if (impl_->UpdateLost()) return kErrDeviceLost;
    // As with Direct3D: every default-pool texture must be released before a reset.
    if (impl_->tracker->defaultPoolTextures > 0) return kErrInvalidCall;
    // Queued draws finish before the buffers they draw into are released.
    FinishQueuedDraws3D();
    PresentParameters pp = *params;
    // Either dimension being zero takes both from the current parameters; for example, 640x0 over
    // an 800x600 device gives 800x600.
    if (pp.backBufferWidth == 0 || pp.backBufferHeight == 0) {
        pp.backBufferWidth = impl_->pp.backBufferWidth;
        pp.backBufferHeight = impl_->pp.backBufferHeight;
    }
    if (pp.backBufferFormat == kFormatUnknown) pp.backBufferFormat = impl_->pp.backBufferFormat;
    if (!IsBackBufferFormat(pp.backBufferFormat)) return kErrInvalidCall;
    if (!pp.deviceWindow) pp.deviceWindow = impl_->window;
    if (pp.presentationInterval != impl_->pp.presentationInterval || pp.deviceWindow != impl_->window) {
        // Waiting for the refresh is chosen when the renderer is made: make it again.
        DestroyPresenter(impl_->presenter);
        // Present creates the presenter again on its next call, with the new interval and window.
        impl_->presenter = nullptr;
    }
    impl_->window = pp.deviceWindow;
    // If CreateBuffers fails below, inScene and lost keep their old values and *params is not
    // written.
    impl_->ReleaseBuffers();
    impl_->pp = pp;
    impl_->SetDefaultStates();
    Result r = impl_->CreateBuffers();
    if (Failed(r)) return r;
    impl_->inScene = false;
    impl_->lost = false;
    // Taking the current minimise count means minimises before this reset do not lose the device
    // again.
    if (LiveWindow(impl_->window)) impl_->minimiseCount = os::MinimiseCount(impl_->window);
    *params = pp;
    return kOk;
}

uint32_t Device::GetAvailableTextureMem() const {
    uint64_t used = impl_->tracker->bytes;
    // The budget minus the tracked bytes, clamped at zero; for example, 500 MiB used leaves
    // 12582912. The result always fits 32 bits because the budget is below 4 GiB.
    return uint32_t(used >= kTextureBudget ? 0 : kTextureBudget - used);
}

const PresentParameters& Device::GetPresentParameters() const { return impl_->pp; }

// ---- frame ----

Result Device::BeginScene() {
    // A nested BeginScene is refused. The draws check inScene.
    if (impl_->inScene) return kErrInvalidCall;
    impl_->inScene = true;
    return kOk;
}

Result Device::EndScene() {
    if (!impl_->inScene) return kErrInvalidCall;
    impl_->inScene = false;
    return kOk;
}

// Finishes queued 3D draws and updates the front copy. It creates the presenter on first need,
// then shows the front rows.
Result Device::Present(const Rect*, const Rect*, os::Window*, const void*) {
    if (impl_->UpdateLost() || impl_->lost) return kErrDeviceLost;
    FinishQueuedDraws3D();
    SurfaceStore* bb = impl_->backBuffer->Store();
    const bool unchanged = !impl_->KeepFront(bb);
    if (!impl_->presenter && LiveWindow(impl_->window))
        impl_->presenter = CreatePresenter(impl_->window, impl_->pp.presentationInterval != kPresentIntervalImmediate);
    // The window takes the front's own rows: no conversion where they are 32-bit.
    SurfaceStore& f = impl_->front;
    // The front is shown when it matches the back buffer size. Otherwise only a 32-bit back buffer
    // is shown directly, and other formats show nothing this frame.
    if (f.pixels && f.width == bb->width && f.height == bb->height)
        PresentRows(impl_->presenter,
                    PictureRows{f.pixels, f.pitch, f.width, f.height, f.format == kFormatX8R8G8B8, unchanged});
    else if (bb->format == kFormatA8R8G8B8 || bb->format == kFormatX8R8G8B8)  // no memory for a front
        PresentRows(impl_->presenter, PictureRows{bb->pixels, bb->pitch, bb->width, bb->height,
                                                  bb->format == kFormatX8R8G8B8, false});
    return kOk;
}

// Gathers the fills, clipped to the viewport and to each target's size, and tries to record them
// on the 3D queue. If that fails, it runs them at once. The stencil value is not used.
Result Device::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z, uint32_t) {
    const Viewport& vp = impl_->viewport;
    // For example, a viewport at x 10, y 20 of size 100x50 becomes the rectangle {10,20,110,70}.
    Rect clip{int32_t(vp.x), int32_t(vp.y), int32_t(vp.x + vp.width), int32_t(vp.y + vp.height)};
    // The fills, in order: each rectangle's target part, then its depth part.
    std::vector<StoreFill> fills;
    auto add = [&](SurfaceStore* s, Rect r, const uint8_t* pixel, int bytes) {
        Rect bounds = clip;
        Intersect(&bounds, Rect{0, 0, int32_t(s->width), int32_t(s->height)});
        // A rectangle wholly outside the viewport or surface adds no fill.
        if (!Intersect(&r, bounds)) return;
        StoreFill f{s, r, {}, bytes};
        std::memcpy(f.pixel, pixel, size_t(bytes));
        fills.push_back(f);
    };
    auto clearOne = [&](const Rect& r) {
        if (flags & kClearTarget && impl_->renderTarget) {
            SurfaceStore* s = impl_->renderTarget->Store();
            uint8_t pixel[4];
            PixelFromArgb(s->format, argb, pixel);
            add(s, r, pixel, BytesPerPixel(s->format));
        }
        if (flags & kClearZBuffer && impl_->depthTarget) {
            // z is clamped to [0,1] and rounded to 16 bits; 0.5 gives 0.5*65535+0.5 = 32768. The
            // bytes are copied in native order.
            float zc = std::clamp(z, 0.0f, 1.0f);
            uint16_t depth = uint16_t(zc * 65535.0f + 0.5f);
            uint8_t pixel[2];
            std::memcpy(pixel, &depth, 2);
            add(impl_->depthTarget->Store(), r, pixel, 2);
        }
    };
    if (count == 0 || !rects) {
        clearOne(clip);
    } else {
        for (uint32_t i = 0; i < count; ++i) clearOne(rects[i]);
    }
    // When recording fails, queued draws finish first, so the fills land after them.
    if (fills.empty() || RecordFills3D(*impl_, fills.data(), int(fills.size()))) return kOk;
    FinishQueuedDraws3D();
    for (const StoreFill& f : fills) {
        SurfaceStore* s = f.store;
        // The fill overwrites the rectangle, so rows owed there are forgiven. The version bump
        // lets KeepFront see the change.
        ForgiveOwedRows(s, f.rect);
        for (int32_t y = f.rect.top; y < f.rect.bottom; ++y)
            FillPixels(s->Row(uint32_t(y)) + size_t(f.rect.left) * f.bytes, size_t(f.rect.right - f.rect.left), f.bytes,
                       f.pixel);
        ++s->version;
    }
    return kOk;
}

Result Device::GetViewport(Viewport* viewport) const {
    if (!viewport) return kErrInvalidCall;
    *viewport = impl_->viewport;
    return kOk;
}

Result Device::SetViewport(const Viewport* viewport) {
    if (!viewport || !impl_->renderTarget) return kErrInvalidCall;
    SurfaceStore* s = impl_->renderTarget->Store();
    // The sums are 64-bit so a huge x plus width cannot wrap past the check. MinZ and MaxZ are not
    // checked.
    uint64_t right = uint64_t(viewport->x) + viewport->width;
    uint64_t bottom = uint64_t(viewport->y) + viewport->height;
    if (viewport->width == 0 || viewport->height == 0 || right > s->width || bottom > s->height) return kErrInvalidCall;
    impl_->viewport = *viewport;
    return kOk;
}

// Simulates a scan position from the clock. For height 600: lines = 600 and total = 600+30+1 =
// 631. Positions 600 to 630 of each 16.67 ms period are in blanking with scanLine 0.
Result Device::GetRasterStatus(uint32_t, RasterStatus* status) const {
    if (!status) return kErrInvalidCall;
    // A 60 Hz display of the back buffer's height plus a 5% blanking interval.
    uint32_t lines = std::max<uint32_t>(impl_->pp.backBufferHeight, 1);
    uint32_t total = lines + lines / 20 + 1;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    uint64_t ns = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    const uint64_t period = 16666667;
    uint32_t line = uint32_t((ns % period) * total / period);
    status->inVBlank = line >= lines ? 1 : 0;
    status->scanLine = line >= lines ? 0 : line;
    return kOk;
}

// ---- test hooks ----

namespace test {

// The size must match exactly. Queued draws are finished and owed rows paid before the rows are
// converted to ARGB.
bool ReadBackBuffer(Device* device, uint32_t* argb, uint32_t width, uint32_t height) {
    if (!device || !argb || !device->impl()->backBuffer) return false;
    SurfaceStore* s = device->impl()->backBuffer->Store();
    if (width != s->width || height != s->height) return false;
    FinishQueuedDraws3D();
    PayOwedRows(s);
    for (uint32_t y = 0; y < height; ++y) RowToArgb(s->format, s->Row(y), argb + size_t(y) * width, width);
    return true;
}

// Reads the front as the last present left it, without finishing queued draws.
bool ReadFrontBuffer(Device* device, uint32_t* argb, uint32_t width, uint32_t height) {
    if (!device || !argb) return false;
    SurfaceStore& front = device->impl()->front;
    if (!front.pixels || width != front.width || height != front.height) return false;
    for (uint32_t y = 0; y < height; ++y) RowToArgb(front.format, front.Row(y), argb + size_t(y) * width, width);
    return true;
}

bool BackBufferSize(Device* device, uint32_t* width, uint32_t* height) {
    if (!device || !device->impl()->backBuffer) return false;
    // Either out pointer may be null.
    if (width) *width = device->impl()->backBuffer->Width();
    if (height) *height = device->impl()->backBuffer->Height();
    return true;
}

void SetDeviceLost(Device* device, bool lost) {
    // Clearing forcedLost stops UpdateLost reporting loss, but lost stays set until Reset.
    if (device) device->impl()->forcedLost = lost;
}

}  // namespace test

}  // namespace gfx
