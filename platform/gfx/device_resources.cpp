// The device's surfaces and resources: render and depth targets, surface copies and
// texture and surface creation.

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/device_impl.h"

namespace gfx {

namespace {

// Set only through test::SetArgbTexturesUnavailable; while true, CreateTexture refuses A8R8G8B8
// textures that are not render targets with kErrNotAvailable.
bool gArgbUnavailable = false;

// Accepts kFormatD16 and three other format codes; CreateDepthStencilSurface stores every accepted
// format as D16.
bool IsDepthFormat(Format f) { return f == kFormatD16 || f == 71 || f == 75 || f == 77; }

}  // namespace

Surface* NewSurface(uint32_t w, uint32_t h, Format f, uint32_t pool, uint32_t usage) {
    // The store is allocated before the surface is made, so a failed allocation frees only the
    // store and returns null, which callers turn into an error. The surface has no owning texture.
    auto* store = new SurfaceStore;
    if (!store->Allocate(w, h, f)) {
        delete store;
        return nullptr;
    }
    store->pool = pool;
    store->usage = usage;
    return new Surface(store, nullptr);
}

void FillPixels(uint8_t* row, size_t count, int bytesPerPixel, const uint8_t* pixel) {
    size_t i = 0;
    // Two- and four-byte pixels are written sixteen bytes at a time, then the tail is finished one
    // pixel at a time. Example: 10 pixels of 4 bytes are 40 bytes, so two stores cover 32 bytes, i
    // becomes 8, and pixels 8 and 9 are copied singly. Other sizes (one or three bytes) go
    // straight to the per-pixel loop.
    if (bytesPerPixel == 4 || bytesPerPixel == 2) {
        // Sixteen bytes at a time: clearing a frame is one of the largest writes there is.
        uint32_t v32 = 0;
        if (bytesPerPixel == 4) {
            std::memcpy(&v32, pixel, 4);
        } else {
            uint16_t v16;
            std::memcpy(&v16, pixel, 2);
            // Repeats the 16-bit pixel in both halves, e.g. 0x1234 becomes 0x12341234, so each
            // 32-bit lane holds two pixels.
            v32 = uint32_t(v16) * 0x10001u;
        }
        const __m128i v = _mm_set1_epi32(int32_t(v32));
        const size_t bytes = count * size_t(bytesPerPixel);
        for (; i + 16 <= bytes; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
        // Turns the byte offset back into a pixel index; it is a multiple of 16, so the division
        // is exact for 2 and 4.
        i /= size_t(bytesPerPixel);
    }
    for (; i < count; ++i) std::memcpy(row + i * size_t(bytesPerPixel), pixel, size_t(bytesPerPixel));
}

void FillStore(SurfaceStore* s, const Rect& r, uint32_t argb) {
    // Owed rows in the rectangle are forgiven rather than paid, because the fill overwrites them.
    // The rectangle is not clipped, so it must lie inside the store.
    ForgiveOwedRows(s, r);
    int bpp = BytesPerPixel(s->format);
    uint8_t pixel[4];
    PixelFromArgb(s->format, argb, pixel);
    for (int32_t y = r.top; y < r.bottom; ++y)
        FillPixels(s->Row(uint32_t(y)) + size_t(r.left) * bpp, size_t(r.right - r.left), bpp, pixel);
    // The version bump lets Texels rebuild the ARGB copy and lets present see that the pixels
    // changed.
    ++s->version;
}

// ---- surfaces ----

Result Device::GetBackBuffer(uint32_t, uint32_t index, uint32_t, Surface** surface) {
    // Only back buffer 0 exists. The output is cleared first, so every failure leaves it null. On
    // success the caller gets its own reference.
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    if (index != 0 || !impl_->backBuffer) return kErrInvalidCall;
    impl_->backBuffer->AddRef();
    *surface = impl_->backBuffer;
    return kOk;
}

Result Device::GetRenderTarget(uint32_t index, Surface** surface) {
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    if (index != 0 || !impl_->renderTarget) return kErrInvalidCall;
    impl_->renderTarget->AddRef();
    *surface = impl_->renderTarget;
    return kOk;
}

Result Device::SetRenderTarget(uint32_t index, Surface* surface) {
    if (index != 0 || !surface) return kErrInvalidCall;
    SurfaceStore* s = surface->Store();
    // Only surfaces with pixels in a colour format can be targets. Recorded draws may still write
    // to the old target, so they are finished before it is swapped. AddRef comes before
    // SafeRelease so that setting the current target again cannot drop its last reference.
    if (!s->pixels || !IsColourFormat(s->format)) return kErrInvalidCall;
    FinishQueuedDraws3D();
    surface->AddRef();
    SafeRelease(impl_->renderTarget);
    impl_->renderTarget = surface;
    // As with Direct3D, the viewport becomes the whole new target.
    impl_->viewport = Viewport{0, 0, s->width, s->height, 0.0f, 1.0f};
    return kOk;
}

Result Device::GetDepthStencilSurface(Surface** surface) {
    if (!surface) return kErrInvalidCall;
    *surface = impl_->depthTarget;
    // Unlike the getters above, a missing depth target is reported as kErrNotAvailable.
    if (!*surface) return kErrNotAvailable;
    (*surface)->AddRef();
    return kOk;
}

Result Device::SetDepthStencilSurface(Surface* surface) {
    // Null is allowed and unbinds depth; only a non-null surface must have a depth format.
    if (surface && !IsDepthFormat(surface->GetFormat())) return kErrInvalidCall;
    FinishQueuedDraws3D();
    if (surface) surface->AddRef();
    SafeRelease(impl_->depthTarget);
    impl_->depthTarget = surface;
    return kOk;
}

namespace {

Result CopyWhole(SurfaceStore* src, SurfaceStore* dst) {
    // Both stores must have pixels and the same size. Owed rows are paid on both before any
    // copying. With equal formats rows are copied one by one, because the two pitches may differ.
    // Otherwise each row goes through an ARGB buffer, which works only between colour formats.
    // Only the destination's version changes.
    if (!src->pixels || !dst->pixels || src->width != dst->width || src->height != dst->height) return kErrInvalidCall;
    FinishQueuedDraws3D();
    PayOwedRows(src);
    PayOwedRows(dst);
    if (src->format == dst->format) {
        size_t bytes = size_t(src->width) * BytesPerPixel(src->format);
        for (uint32_t y = 0; y < src->height; ++y) std::memcpy(dst->Row(y), src->Row(y), bytes);
    } else {
        if (!IsColourFormat(src->format) || !IsColourFormat(dst->format)) return kErrInvalidCall;
        std::vector<uint32_t> row(src->width);
        for (uint32_t y = 0; y < src->height; ++y) {
            RowToArgb(src->format, src->Row(y), row.data(), src->width);
            RowFromArgb(dst->format, row.data(), dst->Row(y), src->width);
        }
    }
    ++dst->version;
    return kOk;
}

}  // namespace

Result Device::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
    // A surface cannot be copied onto itself. The copy always covers the whole surface.
    if (!renderTarget || !destination || renderTarget == destination) return kErrInvalidCall;
    return CopyWhole(renderTarget->Store(), destination->Store());
}

Result Device::GetFrontBufferData(uint32_t, Surface* destination) {
    if (!destination) return kErrInvalidCall;
    SurfaceStore* d = destination->Store();
    SurfaceStore& front = impl_->front;
    // Fails until a picture has been presented, because the front store has no pixels before that.
    // The destination must be A8R8G8B8 and at least as large as the front. The picture lands in
    // its top-left corner, and the rest of the destination is left as it was.
    if (!d->pixels || !front.pixels || d->format != kFormatA8R8G8B8 || d->width < front.width ||
        d->height < front.height)
        return kErrInvalidCall;
    FinishQueuedDraws3D();
    PayOwedRows(d);
    for (uint32_t y = 0; y < front.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(d->Row(y));
        RowToArgb(front.format, front.Row(y), row, front.width);
    }
    ++d->version;
    return kOk;
}

Result Device::UpdateSurface(Surface* source, const Rect* sourceRect, Surface* destination, const Point* destPoint) {
    if (!source || !destination || source == destination) return kErrInvalidCall;
    SurfaceStore* s = source->Store();
    SurfaceStore* d = destination->Store();
    // The formats must match exactly, because this is a raw byte copy with no conversion. A null
    // rectangle means the whole source, and a null point means the origin.
    if (!s->pixels || !d->pixels || s->format != d->format) return kErrInvalidCall;
    FinishQueuedDraws3D();
    PayOwedRows(s);
    PayOwedRows(d);
    Rect r = sourceRect ? *sourceRect : Rect{0, 0, int32_t(s->width), int32_t(s->height)};
    Point p = destPoint ? *destPoint : Point{0, 0};
    // Empty or inverted rectangles are refused. The destination bounds are summed in 64 bits so a
    // large point cannot wrap. Example: source rect {2,3,6,5} at point {10,0} copies 2 rows of 4
    // pixels into destination rows 0 and 1 from column 10, so the destination must be at least 14
    // wide and 2 high.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || uint32_t(r.right) > s->width ||
        uint32_t(r.bottom) > s->height || p.x < 0 || p.y < 0 || uint64_t(p.x) + uint32_t(r.right - r.left) > d->width ||
        uint64_t(p.y) + uint32_t(r.bottom - r.top) > d->height)
        return kErrInvalidCall;
    int bpp = BytesPerPixel(s->format);
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(d->Row(uint32_t(p.y + y - r.top)) + size_t(p.x) * bpp, s->Row(uint32_t(y)) + size_t(r.left) * bpp,
                    size_t(r.right - r.left) * bpp);
    ++d->version;
    return kOk;
}

// ---- resources ----

Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                             uint32_t pool, Texture** texture) {
    if (!texture) return kErrInvalidCall;
    *texture = nullptr;
    if (!IsColourFormat(format) || width == 0 || height == 0 || width > 8192 || height > 8192) return kErrInvalidCall;
    // Render-target textures must be in the default pool.
    if ((usage & kUsageRenderTarget) && pool != kPoolDefault) return kErrInvalidCall;
    if (gArgbUnavailable && format == kFormatA8R8G8B8 && !(usage & kUsageRenderTarget)) return kErrNotAvailable;
    uint32_t full = 1;
    // Counts a full mip chain, halving each side down to 1. Example: 256x64 gives 128x32, 64x16,
    // 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1, so 9 levels; once the height reaches 1 only the width
    // keeps shrinking.
    for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(w / 2, 1u), h = std::max(h / 2, 1u)) ++full;
    // A level count of 0, or more levels than the full chain, means the full chain.
    if (levels == 0 || levels > full) levels = full;
    auto* impl = new Texture::Impl;
    impl->usage = usage;
    impl->pool = pool;
    impl->format = format;
    // The texture is made before its levels so that each level surface can point at it. If a level
    // fails, the partial texture is released before the tracker has counted any bytes.
    auto* tex = new Texture(impl);
    uint64_t bytes = 0;
    for (uint32_t i = 0, w = width, h = height; i < levels; ++i, w = std::max(w / 2, 1u), h = std::max(h / 2, 1u)) {
        auto* store = new SurfaceStore;
        if (!store->Allocate(w, h, format)) {
            delete store;
            tex->Release();
            return kErrOutOfMemory;
        }
        store->pool = pool;
        store->usage = usage;
        // Bytes are counted as pitch times height, so row padding is included.
        bytes += uint64_t(store->pitch) * h;
        impl->stores.push_back(store);
        impl->levels.push_back(new Surface(store, tex));
    }
    // The texture shares the device's tracker, adds its bytes to it and, when in the default pool,
    // is counted among that pool's textures.
    impl->tracker = impl_->tracker;
    impl->bytes = bytes;
    impl_->tracker->bytes += bytes;
    if (pool == kPoolDefault) ++impl_->tracker->defaultPoolTextures;
    *texture = tex;
    return kOk;
}

Result Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, uint32_t pool,
                                           Surface** surface) {
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    if (!IsColourFormat(format) && format != kFormatR8G8B8) return kErrInvalidCall;
    // R8G8B8 passes the format check only to be answered with kErrNotAvailable instead of
    // kErrInvalidCall. A failed allocation is also reported as kErrInvalidCall.
    if (format == kFormatR8G8B8) return kErrNotAvailable;
    *surface = NewSurface(width, height, format, pool, 0);
    return *surface ? kOk : kErrInvalidCall;
}

Result Device::CreateRenderTarget(uint32_t width, uint32_t height, Format format, Surface** surface) {
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    if (!IsColourFormat(format)) return kErrInvalidCall;
    *surface = NewSurface(width, height, format, kPoolDefault, kUsageRenderTarget);
    return *surface ? kOk : kErrInvalidCall;
}

Result Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Surface** surface) {
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    if (!IsDepthFormat(format)) return kErrInvalidCall;
    *surface = NewSurface(width, height, kFormatD16, kPoolDefault, kUsageDepthStencil);
    if (*surface) FillStore((*surface)->Store(), Rect{0, 0, int32_t(width), int32_t(height)}, 0xFFFFFFFFu);
    return *surface ? kOk : kErrInvalidCall;
}

namespace test {

void SetArgbTexturesUnavailable(bool unavailable) { gArgbUnavailable = unavailable; }

bool ArgbTexturesUnavailable() { return gArgbUnavailable; }

}  // namespace test

}  // namespace gfx
