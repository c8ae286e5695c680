#pragma once
// The software graphics device: the engine's stand-in for the Direct3D 9 object, device,
// textures and surfaces. Everything renders on the CPU into plain memory; present copies
// the back buffer into the window through SDL.
//
// Objects are reference counted. Create calls hand out one reference; Release() drops it
// and frees the object at zero. A texture released while still set on the device stays
// in memory (the device holds it weakly) but is dead: drawing with it does nothing.

#include <cstddef>
#include <cstdint>

#include "platform/gfx/device_records.h"
#include "platform/gfx/formats.h"
#include "platform/gfx/states.h"

namespace os {
struct Window;
}

namespace gfx {

class Device;
class Texture;
struct SurfaceStore;
struct BufferStore;

// Shared reference counting of every device object.
class Object {
public:
    virtual uint32_t AddRef();
    virtual uint32_t Release();

protected:
    Object() = default;
    virtual ~Object() = default;
    virtual void OnLastRelease() { delete this; }
    uint32_t refs_ = 1;

public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
};

template <class T>
void SafeRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// A 2D array of pixels. Surfaces of a texture share the texture's reference count.
class Surface : public Object {
public:
    Result GetDesc(SurfaceDesc* desc) const;
    // rect null: the whole surface. flags: the lock flags (accepted, nothing waits).
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
    Result UnlockRect();

    // Direct access for the platform layer's own copies (valid while the surface lives).
    uint32_t Width() const;
    uint32_t Height() const;
    Format GetFormat() const;
    uint8_t* Bits();
    int32_t Pitch() const;

    // A level of a texture counts its references on the texture.
    uint32_t AddRef() override;
    uint32_t Release() override;

    Surface(SurfaceStore* store, Object* container);  // internal
    SurfaceStore* Store() { return store_; }          // internal

protected:
    ~Surface() override;

private:
    friend class Device;
    friend class Texture;
    SurfaceStore* store_;
    Object* container_;  // the texture owning this level, or null
};

class Texture : public Object {
public:
    uint32_t GetLevelCount() const;
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
    // Hands out a reference (on the texture) to the level's surface.
    Result GetSurfaceLevel(uint32_t level, Surface** surface);
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    Result UnlockRect(uint32_t level);

    // True once the last outside reference is gone (the device may still point at it).
    bool IsReleased() const;

    struct Impl;
    Impl* impl() { return impl_; }  // internal

protected:
    ~Texture() override;
    void OnLastRelease() override;

private:
    friend class Device;
    explicit Texture(Impl* impl);
    Impl* impl_;
};

// Vertex and index buffers: plain memory, locked for writing or reading. A draw reads
// what the buffer holds at that moment (the software device has nothing to wait for).
class VertexBuffer : public Object {
public:
    // offset and size in bytes; size 0 locks from offset to the end.
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    Result Unlock();
    Result GetDesc(VertexBufferDesc* desc) const;

    BufferStore* Store() { return store_; }  // internal

protected:
    ~VertexBuffer() override;

private:
    friend class Device;
    explicit VertexBuffer(BufferStore* store) : store_(store) {}
    BufferStore* store_;
};

class IndexBuffer : public Object {
public:
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    Result Unlock();
    Result GetDesc(IndexBufferDesc* desc) const;

    BufferStore* Store() { return store_; }  // internal

protected:
    ~IndexBuffer() override;

private:
    friend class Device;
    explicit IndexBuffer(BufferStore* store) : store_(store) {}
    BufferStore* store_;
};

// A vertex layout over one or more streams (position, normal, colour, texture sets);
// a second position and normal (usage index 1) make a tweened declaration.
class VertexDeclaration : public Object {
public:
    // Copies the elements, kDeclEnd included, into `elements` (null: only the count).
    Result GetDeclaration(VertexElement* elements, uint32_t* count) const;

    struct Impl;
    Impl* impl() { return impl_; }  // internal

protected:
    ~VertexDeclaration() override;

private:
    friend class Device;
    explicit VertexDeclaration(Impl* impl) : impl_(impl) {}
    Impl* impl_;
};

// The stand-in for the Direct3D object: adapter 0 is the SDL display 0.
class Factory : public Object {
public:
    uint32_t GetAdapterCount() const;
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode);
    Result CheckDeviceType(uint32_t adapter, uint32_t deviceType, Format displayFormat, Format backBufferFormat,
                           int32_t windowed);
    Result CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, Format adapterFormat, uint32_t usage,
                             uint32_t resourceType, Format checkFormat);
    uint32_t GetAdapterModeCount(uint32_t adapter, Format format);
    Result EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode* mode);
    Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* id);
    Result GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps);
    Result CreateDevice(uint32_t adapter, uint32_t deviceType, os::Window* focusWindow, uint32_t behaviourFlags,
                        PresentParameters* params, Device** device);

private:
    friend Factory* CreateFactory(uint32_t sdkVersion);
    Factory() = default;
};

// The Direct3D object stand-in; null when sdkVersion is not 31.
Factory* CreateFactory(uint32_t sdkVersion);

class Device : public Object {
public:
    // Life.
    Result TestCooperativeLevel();
    Result Reset(PresentParameters* params);
    uint32_t GetAvailableTextureMem() const;

    // Frame.
    Result BeginScene();
    Result EndScene();
    // Presents the whole back buffer to the device window (the arguments are accepted for
    // the familiar shape; rectangles and region are not used).
    Result Present(const Rect* src = nullptr, const Rect* dst = nullptr, os::Window* overrideWindow = nullptr,
                   const void* dirtyRegion = nullptr);
    // rects null or count 0: the whole viewport.
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z, uint32_t stencil);
    Result GetViewport(Viewport* viewport) const;
    Result SetViewport(const Viewport* viewport);
    Result GetRasterStatus(uint32_t swapChain, RasterStatus* status) const;

    // States, stored by number. Unknown numbers within the tables are stored and ignored;
    // numbers beyond the tables are refused with kErrInvalidCall.
    Result SetRenderState(uint32_t state, uint32_t value);
    Result GetRenderState(uint32_t state, uint32_t* value) const;
    Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    Result GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const;
    Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
    Result GetSamplerState(uint32_t sampler, uint32_t state, uint32_t* value) const;
    Result SetTransform(uint32_t id, const Matrix* matrix);
    Result GetTransform(uint32_t id, Matrix* matrix) const;
    Result SetTexture(uint32_t stage, Texture* texture);   // null: no texture
    Result GetTexture(uint32_t stage, Texture** texture);  // hands out a reference
    Result SetFVF(uint32_t fvf);
    Result GetFVF(uint32_t* fvf) const;

    // Drawing, only between BeginScene and EndScene (elsewhere kErrInvalidCall). A stage
    // with no texture reads opaque white; a texture released while still set makes the draw
    // do nothing. Vertex format 0x144 (pre-transformed) takes the 2D path; formats with an
    // untransformed position (0x212, 0x242, any position/normal/colour/texture mix) and
    // vertex declarations go through transforms, lighting, clipping and the depth buffer.
    // The vertex layout comes from the declaration when one is set, else from the format.
    Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
    // indexFormat kFormatIndex16 or kFormatIndex32; indices index `vertices` directly and
    // must lie below minIndex + numVertices (triangles naming other vertices are skipped).
    Result DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                  const void* indices, Format indexFormat, const void* vertices, uint32_t stride);
    // From the stream sources: vertices startVertex ... of stream 0 (and 1 when tweening).
    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount);
    // From the index buffer set with SetIndices: index i names vertex baseVertexIndex + i.
    // Indices past the vertex buffer skip their triangle.
    Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertexIndex, uint32_t minIndex, uint32_t numVertices,
                                uint32_t startIndex, uint32_t primitiveCount);

    // Vertex input. Streams 0 and 1; offset and stride in bytes. null buffer: unbound.
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    Result GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset,
                           uint32_t* stride);  // hands out a reference
    Result SetIndices(IndexBuffer* buffer);
    Result GetIndices(IndexBuffer** buffer);  // hands out a reference
    // Setting a vertex format clears the declaration and setting a declaration (non-null)
    // replaces the format, as with Direct3D.
    Result SetVertexDeclaration(VertexDeclaration* declaration);
    Result GetVertexDeclaration(VertexDeclaration** declaration);  // hands out a reference

    // Lighting. Lights are indexed from 0 without limit; at most kMaxActiveLights are used
    // (the lowest indices enabled). Enabling a light never set gives the default light
    // (white directional light along +z).
    Result SetLight(uint32_t index, const Light* light);
    Result GetLight(uint32_t index, Light* light) const;
    Result LightEnable(uint32_t index, int32_t enable);
    Result GetLightEnable(uint32_t index, int32_t* enable) const;
    Result SetMaterial(const Material* material);
    Result GetMaterial(Material* material) const;

    // Surfaces.
    Result GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** surface);
    Result GetRenderTarget(uint32_t index, Surface** surface);
    Result SetRenderTarget(uint32_t index, Surface* surface);  // null on index 0: refused
    Result GetDepthStencilSurface(Surface** surface);
    Result SetDepthStencilSurface(Surface* surface);
    // Copies a render target into a system-memory surface of the same size and format.
    Result GetRenderTargetData(Surface* renderTarget, Surface* destination);
    // Copies the last presented picture into an A8R8G8B8 system-memory surface at least as
    // large as the back buffer.
    Result GetFrontBufferData(uint32_t swapChain, Surface* destination);

    // Resources. levels 0: the full mip chain down to 1x1.
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, uint32_t pool,
                         Texture** texture);
    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, uint32_t pool,
                                       Surface** surface);
    Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, Surface** surface);
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Surface** surface);
    // length in bytes. fvf is recorded for GetDesc only; draws use the device's format.
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, VertexBuffer** buffer);
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, uint32_t pool, IndexBuffer** buffer);
    // elements ends with kDeclEnd; refused when it names no position.
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration);

    // Copies a rectangle between two surfaces of the same format (no scaling); null
    // rectangle/point: whole source at (0, 0).
    Result UpdateSurface(Surface* source, const Rect* sourceRect, Surface* destination, const Point* destPoint);

    // The device's presentation parameters as last created or reset.
    const PresentParameters& GetPresentParameters() const;

    struct Impl;
    Impl* impl() { return impl_; }  // internal

protected:
    ~Device() override;

private:
    friend class Factory;
    Device();
    Impl* impl_;
};

// Test hooks.
namespace test {
// While set, texture format checks refuse A8R8G8B8 (so callers fall back to 16-bit
// formats) and creating an A8R8G8B8 texture without render-target usage fails.
void SetArgbTexturesUnavailable(bool unavailable);
// Copies the back buffer as ARGB rows (width * height words); false without a device.
bool ReadBackBuffer(Device* device, uint32_t* argb, uint32_t width, uint32_t height);
// The same for the front buffer: the picture the last present showed.
bool ReadFrontBuffer(Device* device, uint32_t* argb, uint32_t width, uint32_t height);
// Reads the device's back buffer size.
bool BackBufferSize(Device* device, uint32_t* width, uint32_t* height);
// Forces the lost state as a minimised window would (for devices without a real window).
void SetDeviceLost(Device* device, bool lost);
}  // namespace test

}  // namespace gfx
