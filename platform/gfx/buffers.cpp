// Vertex and index buffers, vertex declarations and the vertex layouts drawn from them.

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gfx/device_impl.h"

namespace gfx {

namespace {

// Buffers larger than this are refused (a draw addresses at most 2^24 primitives).
constexpr uint32_t kMaxBufferBytes = 256u << 20;

// Hands out a pointer into the store's own bytes and marks it locked. A size of 0 means everything
// from offset to the end: a 1000-byte store locked at offset 200 with size 0 gives 800 bytes.
Result LockStore(BufferStore* store, uint32_t offset, uint32_t size, void** data) {
    if (!data) return kErrInvalidCall;
    *data = nullptr;
    if (!store || offset > store->bytes.size()) return kErrInvalidCall;
    if (size == 0) size = uint32_t(store->bytes.size() - offset);
    // The sum is taken in 64 bits so that a large size cannot wrap past 2^32 and pass the check.
    // For example, offset 16 with size 0xFFFFFFF8 is refused.
    if (uint64_t(offset) + size > store->bytes.size()) return kErrInvalidCall;
    // Locks are not counted. A second Lock leaves the flag set, and a single Unlock clears it.
    store->locked = true;
    *data = store->bytes.data() + offset;
    return kOk;
}

Result UnlockStore(BufferStore* store) {
    // Unlocking a store that is not locked fails with kErrInvalidCall.
    if (!store || !store->locked) return kErrInvalidCall;
    store->locked = false;
    return kOk;
}

// Gives a zero-filled store, or null for a length of 0 or over kMaxBufferBytes. Null also comes
// back when allocating either the store or its bytes fails, so no exception leaves this function.
BufferStore* NewStore(uint32_t length) {
    if (length == 0 || length > kMaxBufferBytes) return nullptr;
    auto* store = new (std::nothrow) BufferStore;
    if (!store) return nullptr;
    try {
        store->bytes.assign(length, 0);
    } catch (...) {
        delete store;
        return nullptr;
    }
    return store;
}

int32_t FloatsOf(uint8_t type) {
    switch (type) {
    case kDeclFloat1: return 1;
    case kDeclFloat2: return 2;
    case kDeclFloat3: return 3;
    case kDeclFloat4: return 4;
    default: return 0;
    }
}

// A colour element packs into 4 bytes and a floatN into 4N. Unknown types give 0, which
// LayoutFromElements refuses.
uint32_t BytesOf(uint8_t type) { return type == kDeclColour ? 4 : uint32_t(FloatsOf(type)) * 4; }

}  // namespace

// ---- buffers ----

VertexBuffer::~VertexBuffer() { delete store_; }

// The trailing flags argument is ignored; the lock works directly on the buffer's memory.
Result VertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
    return LockStore(store_, offset, size, data);
}

Result VertexBuffer::Unlock() { return UnlockStore(store_); }

Result VertexBuffer::GetDesc(VertexBufferDesc* desc) const {
    if (!desc) return kErrInvalidCall;
    *desc = VertexBufferDesc{uint32_t(store_->bytes.size()), store_->usage, store_->fvf, store_->pool};
    return kOk;
}

IndexBuffer::~IndexBuffer() { delete store_; }

Result IndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
    return LockStore(store_, offset, size, data);
}

Result IndexBuffer::Unlock() { return UnlockStore(store_); }

Result IndexBuffer::GetDesc(IndexBufferDesc* desc) const {
    if (!desc) return kErrInvalidCall;
    *desc = IndexBufferDesc{uint32_t(store_->bytes.size()), store_->usage, store_->format, store_->pool};
    return kOk;
}

Result Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, VertexBuffer** buffer) {
    if (!buffer) return kErrInvalidCall;
    *buffer = nullptr;
    BufferStore* store = NewStore(length);
    // A null store is split into two results: zero length is the caller's error, and any other
    // failure (too large, or allocation) is reported as out of memory.
    if (!store) return length == 0 ? kErrInvalidCall : kErrOutOfMemory;
    store->usage = usage;
    store->pool = pool;
    store->fvf = fvf;
    *buffer = new VertexBuffer(store);
    return kOk;
}

Result Device::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, uint32_t pool, IndexBuffer** buffer) {
    if (!buffer) return kErrInvalidCall;
    *buffer = nullptr;
    // The format is checked before any memory is allocated.
    if (format != kFormatIndex16 && format != kFormatIndex32) return kErrInvalidCall;
    BufferStore* store = NewStore(length);
    if (!store) return length == 0 ? kErrInvalidCall : kErrOutOfMemory;
    store->usage = usage;
    store->pool = pool;
    store->format = format;
    *buffer = new IndexBuffer(store);
    return kOk;
}

// ---- layouts ----

bool LayoutFromFvf(uint32_t fvf, VertexLayout* l) {
    *l = VertexLayout{};
    // Components are placed in a fixed order (position, normal, diffuse, specular, texture sets),
    // with offset growing past each one. For XYZ, normal, diffuse and one two-float set: position
    // 0, normal 12, diffuse 24, tex0 28, minStride 36.
    uint32_t offset = 0;
    switch (fvf & kFvfPositionMask) {
    case kFvfXyz:
        l->position[0] = 0;
        offset = 12;
        break;
    case kFvfXyzRhw:
        l->position[0] = 0;
        l->transformed = true;
        offset = 16;
        break;
    default: return false;  // no position, or blend weights the device does not do
    }
    if (fvf & kFvfNormal) {
        // Pre-transformed positions cannot carry a normal.
        if (l->transformed) return false;
        l->normal[0] = int32_t(offset);
        offset += 12;
    }
    if (fvf & 0x008) return false;  // point size
    if (fvf & kFvfDiffuse) {
        l->diffuse = int32_t(offset);
        offset += 4;
    }
    if (fvf & kFvfSpecular) {
        l->specular = int32_t(offset);
        offset += 4;
    }
    uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    // Refusing more than eight sets keeps i within 0..7 for tex and texSize.
    if (sets > 8) return false;
    for (uint32_t i = 0; i < sets; ++i) {
        // Bits 16 + 2i give the set's size: 0 two floats, 1 three, 2 four, 3 one.
        static const uint8_t kSizes[4] = {2, 3, 4, 1};
        // With two sets, bits 16-17 = 1 and bits 18-19 = 3 give a three-float set and then a
        // one-float set.
        uint8_t n = kSizes[(fvf >> (16 + 2 * i)) & 3];
        l->tex[i] = int32_t(offset);
        l->texSize[i] = n;
        offset += n * 4u;
    }
    l->minStride = offset;
    return true;
}

namespace {

bool LayoutFromElements(const VertexElement* e, size_t count, VertexLayout* l) {
    *l = VertexLayout{};
    // These track the furthest byte any element reaches on streams 0 and 1; they become the
    // minimum strides.
    uint32_t end0 = 0, end1 = 0;
    for (size_t i = 0; i < count; ++i) {
        const VertexElement& v = e[i];
        // Only streams 0 and 1 and method 0 are accepted.
        if (v.stream > 1 || v.method != 0) return false;
        uint32_t bytes = BytesOf(v.type);
        if (bytes == 0) return false;
        uint32_t end = uint32_t(v.offset) + bytes;
        (v.stream == 0 ? end0 : end1) = std::max(v.stream == 0 ? end0 : end1, end);
        // A usage index of 1 marks the tween target's position or normal.
        bool second = v.usageIndex == 1;
        switch (v.usage) {
        case kDeclUsagePosition:
            if (v.type != kDeclFloat3 || v.usageIndex > 1) return false;
            l->position[second] = v.offset;
            // The first position's stream is recorded so that the check after the loop can require
            // it to be 0.
            l->stream[0] = second ? l->stream[0] : uint8_t(v.stream);
            if (second) l->stream[1] = uint8_t(v.stream);
            break;
        case kDeclUsageNormal:
            // Normals travel with their positions: the first on stream 0, the tween target's
            // on the stream of the second position.
            if (v.type != kDeclFloat3 || v.usageIndex > 1 || (!second && v.stream != 0)) return false;
            l->normal[second] = v.offset;
            if (second) l->stream[1] = uint8_t(v.stream);
            break;
        case kDeclUsageColour:
            if (v.type != kDeclColour || v.stream != 0 || v.usageIndex > 1) return false;
            (v.usageIndex == 0 ? l->diffuse : l->specular) = v.offset;
            break;
        case kDeclUsageTexCoord:
            // Any float width is allowed for texture coordinates, with usage indices 0..7.
            if (v.type == kDeclColour || v.stream != 0 || v.usageIndex > 7) return false;
            l->tex[v.usageIndex] = v.offset;
            l->texSize[v.usageIndex] = uint8_t(FloatsOf(v.type));
            break;
        default: break;  // other usages are carried and not used
        }
    }
    // A first position on stream 0 is required; a second position makes the layout tweened.
    if (l->position[0] < 0 || l->stream[0] != 0) return false;
    l->tweened = l->position[1] >= 0;
    l->minStride = end0;
    l->minStride1 = end1;
    return true;
}

}  // namespace

// ---- declarations ----

VertexDeclaration::~VertexDeclaration() { delete impl_; }

// The count includes the terminating element, because the stored list keeps it. A caller can pass
// null elements to learn the count before copying.
Result VertexDeclaration::GetDeclaration(VertexElement* elements, uint32_t* count) const {
    if (!count) return kErrInvalidCall;
    *count = uint32_t(impl_->elements.size());
    if (elements) std::memcpy(elements, impl_->elements.data(), impl_->elements.size() * sizeof(VertexElement));
    return kOk;
}

Result Device::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) {
    if (!declaration) return kErrInvalidCall;
    *declaration = nullptr;
    if (!elements) return kErrInvalidCall;
    size_t n = 0;
    // Elements are counted up to the terminator, whose stream is 0xFF. More than 64 elements are
    // refused.
    while (elements[n].stream != 0xFF) {
        if (++n > 64) return kErrInvalidCall;
    }
    auto* impl = new VertexDeclaration::Impl;
    if (!LayoutFromElements(elements, n, &impl->layout)) {
        delete impl;
        return kErrInvalidCall;
    }
    // The terminator is copied too, so the stored list holds n + 1 entries.
    impl->elements.assign(elements, elements + n + 1);
    *declaration = new VertexDeclaration(impl);
    return kOk;
}

}  // namespace gfx
