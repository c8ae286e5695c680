// Reference counting, pixel stores, surfaces and textures.

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "platform/gfx/device_impl.h"

namespace gfx {

uint32_t Object::AddRef() { return ++refs_; }

uint32_t Object::Release() {
    if (refs_ == 0) return 0;  // already gone to zero: a second release is harmless
    // Reaching zero hands cleanup to OnLastRelease, which may delete this object, so nothing of it
    // is touched afterwards.
    if (--refs_ == 0) {
        FinishQueuedDraws3D();  // a recorded draw may use its memory
        OnLastRelease();
        return 0;
    }
    return refs_;
}

// ---- pixel stores ----

namespace {

// Blocks of 64 KiB or more come from anonymous mmap, whose pages start zeroed. Smaller blocks come
// from new[] and are zeroed by hand, so every store starts as zeros.
constexpr size_t kMappedPixelBytes = 64 * 1024;

std::unique_ptr<uint8_t[], PixelRelease> AllocatePixels(size_t bytes) {
    if (bytes >= kMappedPixelBytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A failed mapping gives a null pointer, which Allocate reports as false.
        if (p == MAP_FAILED) return {nullptr, {}};
        return {static_cast<uint8_t*>(p), {bytes}};
    }
    uint8_t* p = new (std::nothrow) uint8_t[bytes];
    if (p) std::memset(p, 0, bytes);
    return {p, {bytes}};
}

}  // namespace

// The deleter keeps the byte count so it can choose munmap or delete[] by the same 64 KiB
// threshold that AllocatePixels used.
void PixelRelease::operator()(uint8_t* p) const {
    if (bytes >= kMappedPixelBytes)
        munmap(p, bytes);
    else
        delete[] p;
}

bool SurfaceStore::Allocate(uint32_t w, uint32_t h, Format f) {
    int bpp = BytesPerPixel(f);
    // Sizes over 16384 on either side and formats with no known size return false before anything
    // is changed.
    if (w == 0 || h == 0 || bpp == 0 || w > 16384 || h > 16384) return false;
    // Rows padded to 16 bytes: callers must go by the pitch, and SIMD rows stay aligned.
    size_t pitchBytes = (size_t(w) * bpp + 15) & ~size_t(15);
    // For example, width 10 at 2 bytes per pixel needs 20 bytes, which pads to a pitch of 32. The
    // extra 16 bytes in the block leave room to move the start up to a 16-byte boundary.
    size_t size = pitchBytes * h + 16;
    // Any owed-row record describes rows of the old memory, so it is dropped before that memory is
    // replaced.
    owed.reset();
    memory = AllocatePixels(size);
    if (!memory) return false;
    uintptr_t p = reinterpret_cast<uintptr_t>(memory.get());
    // Moves up to the next 16-byte boundary: an address ending in 4 moves 12 bytes, and one
    // already aligned moves 0.
    pixels = memory.get() + ((16 - (p & 15)) & 15);
    width = w;
    height = h;
    format = f;
    pitch = int32_t(pitchBytes);
    // Bumping version marks the ARGB copy cached by Texels as stale.
    ++version;
    return true;
}

void SurfaceStore::Free() {
    owed.reset();
    memory.reset();
    pixels = nullptr;
    argb.clear();
    // shrink_to_fit also gives back the cache's capacity rather than only emptying it.
    argb.shrink_to_fit();
    width = height = 0;
    pitch = 0;
    ++version;
}

// Returns 32-bit ARGB texels and their stride counted in texels. An A8R8G8B8 store is returned in
// place with stride pitch/4. Other formats are converted into the argb cache, which is rebuilt
// only when version (bumped by Allocate, Free and unlock) differs from argbVersion or the size has
// changed. With no pixels it returns null and leaves stride unset.
const uint32_t* SurfaceStore::Texels(int32_t* stride) {
    if (!pixels) return nullptr;
    if (format == kFormatA8R8G8B8) {
        *stride = pitch / 4;
        return reinterpret_cast<const uint32_t*>(pixels);
    }
    if (argbVersion != version || argb.size() != size_t(width) * height) {
        argb.resize(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y) RowToArgb(format, Row(y), argb.data() + size_t(y) * width, width);
        argbVersion = version;
    }
    *stride = int32_t(width);
    return argb.data();
}

// ---- surfaces ----

Surface::Surface(SurfaceStore* store, Object* container) : store_(store), container_(container) {}

// A surface with no container owns its store; the stores of texture levels are deleted by the
// texture.
Surface::~Surface() {
    if (!container_) delete store_;
}

// A texture level counts its references on the texture, so holding a level keeps the whole texture
// alive.
uint32_t Surface::AddRef() { return container_ ? container_->AddRef() : Object::AddRef(); }

uint32_t Surface::Release() { return container_ ? container_->Release() : Object::Release(); }

Result Surface::GetDesc(SurfaceDesc* desc) const {
    if (!desc) return kErrInvalidCall;
    desc->format = store_->format;
    desc->type = kResourceSurface;
    desc->usage = store_->usage;
    desc->pool = store_->pool;
    desc->multiSampleType = 0;
    desc->multiSampleQuality = 0;
    desc->width = store_->width;
    desc->height = store_->height;
    return kOk;
}

namespace {

// The output is cleared first, so a failed lock leaves bits null. Only one lock per store is
// allowed at a time. Queued draws are finished and owed rows paid before the memory is handed out,
// so the caller sees current pixels.
Result LockStore(SurfaceStore* s, LockedRect* locked, const Rect* rect) {
    if (!locked) return kErrInvalidCall;
    locked->bits = nullptr;
    locked->pitch = 0;
    if (!s->pixels || s->locked) return kErrInvalidCall;
    FinishQueuedDraws3D();
    PayOwedRows(s);
    int32_t left = 0, top = 0;
    if (rect) {
        // The rectangle is half-open, so right and bottom may equal the size. For example, a
        // rectangle from 2,3 to 6,5 on a 16-bit store with pitch 32 gives bits at offset 3*32 +
        // 2*2 = 100.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            uint32_t(rect->right) > s->width || uint32_t(rect->bottom) > s->height)
            return kErrInvalidCall;
        left = rect->left;
        top = rect->top;
    }
    s->locked = true;
    locked->pitch = s->pitch;
    locked->bits = s->pixels + size_t(top) * s->pitch + size_t(left) * BytesPerPixel(s->format);
    return kOk;
}

Result UnlockStore(SurfaceStore* s) {
    if (!s->locked) return kErrInvalidCall;
    s->locked = false;
    // The caller may have written pixels, so version is bumped and the Texels cache will be
    // rebuilt.
    ++s->version;
    return kOk;
}

}  // namespace

Result Surface::LockRect(LockedRect* locked, const Rect* rect, uint32_t) { return LockStore(store_, locked, rect); }

Result Surface::UnlockRect() { return UnlockStore(store_); }

uint32_t Surface::Width() const { return store_->width; }
uint32_t Surface::Height() const { return store_->height; }
Format Surface::GetFormat() const { return store_->format; }
// Before the raw pointer is handed out, queued draws and owed rows are settled, so it points at
// current pixels.
uint8_t* Surface::Bits() {
    FinishQueuedDraws3D();
    PayOwedRows(store_);
    return store_->pixels;
}
int32_t Surface::Pitch() const { return store_->pitch; }

// ---- textures ----

Texture::Texture(Impl* impl) : impl_(impl) {}

// The texture owns every level surface and store and deletes them here.
Texture::~Texture() {
    for (Surface* s : impl_->levels) delete s;
    for (SurfaceStore* s : impl_->stores) delete s;
    delete impl_;
}

// Runs when the count reaches zero. Memory and tracker totals are given up only the first time.
// The object is deleted only while nothing has it pinned; otherwise UnpinTexture finishes the job.
void Texture::OnLastRelease() {
    if (!impl_->released) {
        impl_->released = true;
        if (impl_->tracker) {
            if (impl_->pool == kPoolDefault) --impl_->tracker->defaultPoolTextures;
            impl_->tracker->bytes -= impl_->bytes;
        }
        for (SurfaceStore* s : impl_->stores) s->Free();
    }
    if (impl_->pins == 0) delete this;
}

void PinTexture(Texture* texture) {
    if (texture) ++texture->impl()->pins;
}

void UnpinTexture(Texture* texture) {
    if (!texture) return;
    Texture::Impl* impl = texture->impl();
    if (impl->pins > 0) --impl->pins;
    if (impl->pins == 0 && impl->released) {
        // The last outside reference went while a stage still pointed at it.
        texture->AddRef();
        texture->Release();
    }
}

bool Texture::IsReleased() const { return impl_->released; }

// A released texture reports no levels, and each level query or lock on it fails with
// kErrInvalidCall.
uint32_t Texture::GetLevelCount() const { return impl_->released ? 0 : uint32_t(impl_->levels.size()); }

Result Texture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
    if (impl_->released || level >= impl_->levels.size()) return kErrInvalidCall;
    return impl_->levels[level]->GetDesc(desc);
}

Result Texture::GetSurfaceLevel(uint32_t level, Surface** surface) {
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    if (impl_->released || level >= impl_->levels.size()) return kErrInvalidCall;
    // The reference is taken on the texture, which matches Surface::Release forwarding to its
    // container.
    AddRef();
    *surface = impl_->levels[level];
    return kOk;
}

Result Texture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t) {
    // The output is cleared even when the level turns out to be invalid.
    if (locked) {
        locked->bits = nullptr;
        locked->pitch = 0;
    }
    if (impl_->released || level >= impl_->levels.size()) return kErrInvalidCall;
    return LockStore(impl_->stores[level], locked, rect);
}

Result Texture::UnlockRect(uint32_t level) {
    if (impl_->released || level >= impl_->levels.size()) return kErrInvalidCall;
    return UnlockStore(impl_->stores[level]);
}

}  // namespace gfx
