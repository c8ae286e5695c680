#pragma once
// Inside of the software device: pixel stores, the texture and device records, and the
// draw set-up shared by the rasteriser and its fast paths. Not for use outside platform/gfx.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/owed_rows.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace gfx {

// Frees a pixel store's memory. Large stores are zero pages mapped from the system: rows
// never written (the padding of a power-of-two texture around a smaller picture) take no
// memory, and a freed store goes back to the system at once.
struct PixelRelease {
    size_t bytes = 0;
    void operator()(uint8_t* p) const;
};

// The pixels behind a surface.
struct SurfaceStore {
    uint32_t width = 0, height = 0;
    Format format = kFormatUnknown;
    uint32_t pool = kPoolManaged;
    uint32_t usage = 0;
    int32_t pitch = 0;
    std::unique_ptr<uint8_t[], PixelRelease> memory;
    uint8_t* pixels = nullptr;  // 16-byte aligned start inside memory
    bool locked = false;
    uint64_t version = 0;            // bumped whenever the pixels may have changed
    std::unique_ptr<OwedRows> owed;  // pixels still to be copied in (a back buffer after present)
    // ARGB copy for sampling formats that are not plain A8R8G8B8.
    std::vector<uint32_t> argb;
    uint64_t argbVersion = ~uint64_t(0);

    bool Allocate(uint32_t w, uint32_t h, Format f);  // false when too large
    void Free();
    uint8_t* Row(uint32_t y) { return pixels + size_t(y) * pitch; }
    // ARGB texels and their row stride in texels, refreshed when the pixels changed.
    const uint32_t* Texels(int32_t* stride);
};

// Counts the live default-pool textures of a device; shared so textures may outlive it.
struct DeviceTracker {
    int defaultPoolTextures = 0;
    uint64_t bytes = 0;  // texture memory in use
};

struct Texture::Impl {
    std::vector<Surface*> levels;
    std::vector<SurfaceStore*> stores;
    uint32_t usage = 0;
    uint32_t pool = kPoolManaged;
    Format format = kFormatUnknown;
    uint64_t bytes = 0;
    bool released = false;
    int pins = 0;  // stages of a device that point at it
    std::shared_ptr<DeviceTracker> tracker;
};

// A new surface of its own (no texture), or null when it cannot be allocated.
Surface* NewSurface(uint32_t w, uint32_t h, Format f, uint32_t pool, uint32_t usage);
// Fills a rectangle (inside the surface) with one colour in the surface's format.
void FillStore(SurfaceStore* s, const Rect& r, uint32_t argb);
// Sets `count` pixels of `bytesPerPixel` bytes each from `pixel` (the pixel's own bytes).
void FillPixels(uint8_t* row, size_t count, int bytesPerPixel, const uint8_t* pixel);

void PinTexture(Texture* texture);
namespace test {
bool ArgbTexturesUnavailable();
}
void UnpinTexture(Texture* texture);

// The bytes behind a vertex or index buffer.
struct BufferStore {
    std::vector<uint8_t> bytes;
    uint32_t usage = 0, pool = kPoolManaged;
    uint32_t fvf = 0;                // vertex buffers
    Format format = kFormatUnknown;  // index buffers
    bool locked = false;
};

// A vertex layout resolved to byte offsets; -1: the vertex has no such part.
struct VertexLayout {
    int32_t position[2] = {-1, -1};  // [1]: the tween target, on stream 1
    int32_t normal[2] = {-1, -1};
    int32_t diffuse = -1, specular = -1;
    int32_t tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t texSize[8] = {};     // floats per set (1 to 4)
    uint8_t stream[2] = {0, 1};  // stream of position/normal [0] and [1]; all else stream 0
    bool transformed = false;    // x, y, z, rhw
    bool tweened = false;
    uint32_t minStride = 0;  // bytes stream 0 must at least have per vertex
    uint32_t minStride1 = 0;
};

// Layout of a flexible vertex format; false for formats the device cannot draw.
bool LayoutFromFvf(uint32_t fvf, VertexLayout* layout);

struct VertexDeclaration::Impl {
    std::vector<VertexElement> elements;  // kDeclEnd included
    VertexLayout layout;
};

struct StreamSource {
    VertexBuffer* buffer = nullptr;  // holds a reference
    uint32_t offset = 0, stride = 0;
};

struct LightSlot {
    Light light;
    bool enabled = false;
};

struct Presenter;
class DrawQueue3D;
struct DrawQueue3DDeleter {
    void operator()(DrawQueue3D* q) const;
};

// Waits for the 3D draws recorded by every device (draw_queue3d.h); at once when there are
// none. Whatever reads or writes pixels, or frees memory, that a recorded draw may use
// calls it first.
void FinishQueuedDraws3D();

// A rectangle of a store (inside it) filled with one pixel value of `bytes` bytes.
struct StoreFill {
    SurfaceStore* store;
    Rect rect;
    uint8_t pixel[4];
    int bytes;
};
// Records fills to be made by the 3D threads after the draws recorded before them, when
// the threads are running and no store owes pixels; false: the caller fills them at once.
bool RecordFills3D(Device::Impl& d, const StoreFill* fills, int count);

struct Device::Impl {
    Device* self = nullptr;
    PresentParameters pp{};
    os::Window* window = nullptr;
    uint32_t behaviour = 0;

    Surface* backBuffer = nullptr;
    Surface* autoDepth = nullptr;
    Surface* renderTarget = nullptr;  // holds a reference
    Surface* depthTarget = nullptr;   // holds a reference

    // The last presented picture, in the back buffer's layout when that is 32-bit (ARGB
    // otherwise). A 32-bit back buffer hands its memory over at present (see owed_rows.h).
    SurfaceStore front;
    uint64_t frontVersion = ~uint64_t(0);  // back buffer version the front holds as well

    Viewport viewport{};
    uint32_t rs[kRenderStateCount]{};
    uint32_t tss[kTextureStageCount][kTextureStageStateCount]{};
    uint32_t ss[kSamplerCount][kSamplerStateCount]{};
    Matrix transforms[512]{};
    Texture* textures[kTextureStageCount]{};
    uint32_t fvf = 0;
    VertexDeclaration* declaration = nullptr;  // holds a reference
    StreamSource streams[2];
    IndexBuffer* indices = nullptr;  // holds a reference
    std::vector<LightSlot> lights;
    Material material{};

    bool inScene = false;
    bool lost = false;
    bool forcedLost = false;
    uint32_t minimiseCount = 0;  // the window's count when the device was last usable
    std::shared_ptr<DeviceTracker> tracker;
    Presenter* presenter = nullptr;
    // Recorded 3D draws and their threads, started by the first 3D draw that shares its
    // rows; drawn out and joined when the device goes.
    std::unique_ptr<DrawQueue3D, DrawQueue3DDeleter> queue3D;

    void SetDefaultStates();
    void UnbindBuffers();  // streams, indices and declaration
    bool UpdateLost();     // true while lost
    Result CreateBuffers();
    void ReleaseBuffers();
    // Takes the presented picture as the front buffer; false when it holds the same pixels
    // as the last one.
    bool KeepFront(SurfaceStore* backBuffer);
};

// Texture-stage operation and its two arguments, for the colour or the alpha part.
struct StageOp {
    uint32_t op = kTopDisable;
    uint32_t arg1 = kTaTexture;
    uint32_t arg2 = kTaCurrent;
};

struct Sampler {
    const uint32_t* texels = nullptr;  // null: no texture (reads white)
    int32_t stride = 0;                // in texels
    int32_t width = 0, height = 0;
    uint32_t addressU = kAddressClamp, addressV = kAddressClamp;
    uint32_t magFilter = kFilterPoint, minFilter = kFilterPoint;
    uint32_t border = 0;  // ARGB read outside the texture in border addressing
};

struct Stage {
    StageOp colour, alpha;
    Sampler sampler;
    bool usesTexture = false;
};

struct Target {
    uint8_t* pixels = nullptr;
    // The target's store while it owes pixels and the draw is a two-triangle strip: the
    // rectangle draw pays for the pixels it reads or forgives those it only overwrites.
    SurfaceStore* owing = nullptr;
    int32_t pitch = 0;
    Format format = kFormatUnknown;
    // Clip rectangle in pixels, right and bottom exclusive.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool inPlace = false;  // 32-bit pixels composited where they lie (see WriteSpan)
};

struct BlendSetup {
    bool enabled = false;
    uint32_t src = kBlendOne, dst = kBlendZero, op = kBlendOpAdd;
    uint32_t factor = 0xFFFFFFFF;  // blend factor (render state 193), for factors 14 and 15
    bool separateAlpha = false;
    uint32_t srcAlpha = kBlendOne, dstAlpha = kBlendZero, opAlpha = kBlendOpAdd;
    uint32_t writeMask = 0xF;  // colour write enable: red 1, green 2, blue 4, alpha 8
    bool alphaTest = false;
    uint32_t alphaRef = 0, alphaFunc = kCmpAlways;
    // Which composite loop applies, worked out once per draw by ClassifyBlend.
    enum Kind : uint8_t { kGeneric, kCopy, kSourceAlpha } kind = kGeneric;
};

// Sets `kind` from the blend states.
void ClassifyBlend(BlendSetup* b);
// Whether a target of this format is composited in place under this blend.
bool TargetInPlace(Format format, const BlendSetup& b);

// Everything a draw needs, taken from the device states once per draw call.
struct DrawSetup {
    Target target;
    Stage stages[kTextureStageCount];
    int stageCount = 0;  // stages before the first disabled colour operation
    uint32_t textureFactor = 0xFFFFFFFF;
    BlendSetup blend;
    bool flatShade = false;
    bool lastPixel = true;
    uint32_t cull = kCullCcw;
    bool anyTexture = false;  // some enabled stage samples a texture
};

// Fills the draw set-up from the device; false when nothing can be drawn (no render
// target, or a released texture on an enabled stage).
bool PrepareDraw(Device::Impl& device, DrawSetup* setup);

// The draws themselves (rasterise.cpp).
void DrawTriangles(const DrawSetup& setup, uint32_t type, uint32_t count, const uint8_t* vertices, uint32_t stride);
void DrawLines(const DrawSetup& setup, uint32_t type, uint32_t count, const uint8_t* vertices, uint32_t stride);
void DrawPoints(const DrawSetup& setup, uint32_t count, const uint8_t* vertices, uint32_t stride);

// Present (present.cpp). A presenter is null when the window has no way to show pictures
// (no window, or no renderer under a headless video driver): present then does nothing.
Presenter* CreatePresenter(os::Window* window, bool vsync);
void DestroyPresenter(Presenter* presenter);
void PresentPicture(Presenter* presenter, const uint32_t* argb, uint32_t width, uint32_t height,
                    bool unchanged = false);

// 32-bit rows, blue first, `pitch` bytes apart. With `opaque` the fourth byte is unused (an
// X8R8G8B8 picture) and shows as opaque; otherwise it is the picture's alpha.
struct PictureRows {
    const uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    uint32_t width = 0, height = 0;
    bool opaque = false;
    bool unchanged = false;  // the same pixels as the last picture presented
};
// Shows the rows as they lie, with no conversion where the window has their layout.
void PresentRows(Presenter* presenter, const PictureRows& picture);

}  // namespace gfx
