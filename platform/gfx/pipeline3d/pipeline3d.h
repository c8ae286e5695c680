#pragma once
// Inside of the 3D path of the software device: vertices in clip space with their lit
// colours and texture coordinates, the clipper and the depth-tested perspective-correct
// rasteriser. Pre-transformed vertices of format 0x144 never come here (rasterise.cpp).

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/device_impl.h"
#include "platform/gfx/pipeline3d/workers3d.h"
#include "platform/gfx/pixel_ops.h"

namespace gfx {

// Attributes carried per vertex: diffuse a, r, g, b and specular r, g, b (0..255), then
// two texture-coordinate pairs.
constexpr int kAttrDiffuse = 0;
constexpr int kAttrSpecular = 4;
constexpr int kAttrTex = 7;
constexpr int kAttrCount = 11;
// Stages with texture coordinates of their own; further stages reuse the last pair.
constexpr int kTexSets3D = 2;

struct ClipVertex {
    float x, y, z, w;  // clip space: inside when 0 <= z <= w and -w <= x, y <= w
    float a[kAttrCount];
    bool ok;  // finite and within range
};

// After the perspective divide and the viewport: pixels, depth 0..1, 1 / w, and the
// attributes multiplied by 1 / w so they interpolate linearly on the screen.
struct ScreenVertex {
    float x, y, z, rhw;
    float a[kAttrCount];
    int64_t snappedX, snappedY;  // x and y to the rasteriser's 1/256 pixel
};

constexpr int kSubBits3 = 8;
constexpr int64_t kSub3 = int64_t(1) << kSubBits3;

// To the nearest 1/256 pixel (halves upward), without a library call per coordinate.
inline int64_t SnapToSubpixel(float v) {
    double d = double(v) * double(kSub3) + 0.5;
    int64_t t = int64_t(d);
    return t - (double(t) > d);
}

// The pixel at or left of a subpixel coordinate, and at or right of it: shifts, as the
// subpixels per pixel are a power of two.
inline int64_t FloorPixel(int64_t a) { return a >> kSubBits3; }
inline int64_t CeilPixel(int64_t a) { return (a >> kSubBits3) + ((a & (kSub3 - 1)) != 0); }

// The viewport as the pipeline maps between clip space and the screen.
struct ViewportMap {
    float x = 0, y = 0, halfW = 1, halfH = 1, minZ = 0, zRange = 1;

    static ViewportMap Of(const Viewport& v) {
        return {float(v.x), float(v.y), float(v.width) * 0.5f, float(v.height) * 0.5f, v.minZ, v.maxZ - v.minZ};
    }
};

// Everything vertex processing needs, taken from the device once per draw.
struct VertexSetup {
    VertexLayout layout;
    float worldView[4][4], projection[4][4], worldViewProj[4][4];
    float normalMatrix[3][3];  // inverse transpose of the world-view 3x3
    bool lighting = false, specular = false, localViewer = true, normalize = false;
    bool colourVertex = true;
    uint32_t diffuseSource = kMcsColour1, specularSource = kMcsColour2;
    uint32_t ambientSource = kMcsMaterial, emissiveSource = kMcsMaterial;
    ColourValue globalAmbient;
    Material material;
    struct CameraLight {
        uint32_t type;
        ColourValue diffuse, specular, ambient;
        float position[3], direction[3];  // camera space; direction unit length, toward where it shines
        float range, falloff, att0, att1, att2, cosHalfTheta, cosHalfPhi;
    };
    CameraLight lights[kMaxActiveLights];
    int lightCount = 0;
    float tween = 0.0f;
    struct TexGen {
        uint32_t source = 0;  // set read when not generated
        uint32_t generate = kTciPassThru;
        bool transform = false, projected = false;
        uint32_t count = 0;  // components the transform keeps
        float matrix[4][4];
    };
    TexGen tex[kTexSets3D];
    // Pre-transformed vertices (x, y, z, rhw) taken back to clip space.
    bool transformed = false;
    // Unlit, untweened, texture coordinates passed through as they are: the short path
    // (terrain patches, billboards, prelit meshes). Off, the general path takes them.
    bool simple = false;
    ViewportMap vp;
};

void MakeVertexSetup(const Device::Impl& d, const VertexLayout& layout, VertexSetup* vs);
// Vertex i of the streams; p1 is null unless tweening.
void ProcessVertex(const VertexSetup& vs, const uint8_t* p0, const uint8_t* p1, ClipVertex* out);

// One mip chain of a stage's texture.
struct MipChain {
    Sampler levels[16];
    int count = 0;
    bool mipmapped = false;  // mip filter set and more than one level
    bool lodNeeded = false;  // the level or the filter depends on the footprint
    float lodBias = 0.0f;
    int firstLevel = 0;   // the most detailed level allowed
    bool masked = false;  // wrapped power-of-two levels: addressing by masks
};

// What a primitive's pixels need worked out.
struct Needs {
    bool gouraud = true;
    bool specular = false;
    bool tex[kTexSets3D] = {};
    bool footprint = false;
    uint32_t flatColour = 0;  // colour when not Gouraud
};

// The sampler and filter a footprint selects.
struct LevelChoice {
    const Sampler* sm;
    bool linear;
};

// A level as the four-pixel spans use it.
struct SpanLevel {
    LevelChoice choice;
    int32_t shiftU = 0, shiftV = 0, shiftStride = 0;  // log2 of the size and row stride
    bool fourWide = false;                            // small enough for 32-bit addressing of four pixels at once
};

// What the spans need that does not change over a draw, worked out once per draw.
struct SpanPlan {
    struct StagePlan {
        int set = 0;  // texture-coordinate set
        bool textured = false, lodNeeded = false;
        float sw = 0, sh = 0;  // size of the most detailed level allowed
        // Every level of the chain with either filter, [level][linear], and the one used
        // while no footprint is known.
        SpanLevel levels[16][2];
        const SpanLevel* first = nullptr;
        // The stage as texture times diffuse (or times current) on every channel, the
        // usual lit texture and detail texture, worked out without the general operations.
        bool modulatesTexture = false, byDiffuse = false;
    };
    Needs needs;  // but the flat colour, which is each primitive's own
    int active[4 + kAttrCount];
    int activeCount = 0;
    bool direct = false;  // the direct span for one modulated texture applies
    bool wide = false;    // the staged span's eight-pixel form applies (AVX2)
    StagePlan stages[kTextureStageCount];
    bool test = false, write = false, alphaTest = false;
    enum Output : uint8_t { kStore, kBlendInPlace, kComposite } output = kComposite;
    SpanBlender blender = nullptr;  // source-alpha blending in place
    uint32_t factor = 0;
    // The first two stages' level-0 sizes, as the paired footprints use them.
    alignas(16) float sizeU[4] = {}, sizeV[4] = {};
};

// Everything the rasteriser needs, taken from the device once per draw. The plan points
// into the mip chains, so a set-up is made in place and never copied.
struct Setup3D {
    Setup3D() = default;
    Setup3D(const Setup3D&) = delete;
    Setup3D& operator=(const Setup3D&) = delete;

    DrawSetup draw;
    BlendSetup blend;  // draw.blend without the alpha test, done before depth writes
    uint16_t* depth = nullptr;
    int32_t depthPitch = 0;  // in 16-bit words
    bool depthTest = false, depthWrite = false;
    uint32_t depthFunc = kCmpLessEqual;
    ViewportMap vp;
    uint32_t fill = kFillSolid;
    bool specular = false;
    MipChain mips[kTextureStageCount];
    int texSetOfStage[kTextureStageCount] = {};
    SpanPlan plan;
};

// Works out s->plan from the rest of the set-up: the last step of MakeSetup3D.
void PlanSpans3D(Setup3D* s);

// False when nothing can be drawn (see PrepareDraw).
bool MakeSetup3D(Device::Impl& d, Setup3D* s);

// Clips a polygon in clip space against the near and far planes and the guard band;
// edge[i] tells whether the edge from vertex i to i + 1 is an edge of the original
// primitive (drawn in wireframe). Returns the new vertex count (0: nothing left).
int ClipPolygon(ClipVertex* poly, bool* edge, int count, int capacity);
// The planes a vertex lies outside of, one bit each.
uint32_t OutCode(const ClipVertex& v);
// Written in place: a vertex is read again soon after, and a copy of one just built
// would be read back before the pieces it was built from have settled.
void ToScreen(const Setup3D& s, const ClipVertex& v, ScreenVertex* out);
inline ScreenVertex ToScreen(const Setup3D& s, const ClipVertex& v) {
    ScreenVertex r;
    ToScreen(s, v, &r);
    return r;
}

// Each draws only the pixels of rows that `rows` owns.
void RasteriseTriangle3D(const Setup3D& s, const RowShare& rows, const ScreenVertex& a, const ScreenVertex& b,
                         const ScreenVertex& c);
// The rasteriser may hold a triangle's pixels back to shade them with the next triangles'
// (staged_span3d_avx2.cpp); a draw ends by shading what it holds, on each thread that drew.
void FinishTriangles3D();
void RasteriseLine3D(const Setup3D& s, const RowShare& rows, const ScreenVertex& a, const ScreenVertex& b,
                     bool lastPixel);
void RasterisePoint3D(const Setup3D& s, const RowShare& rows, const ScreenVertex& v);
namespace test {
// Off: triangles are drawn by the general row bounds and span only, so the faster ones can
// be compared with them. On by default.
void UseSpecialisedSpans3D(bool on);
}  // namespace test
// Screen-space winding: positive is clockwise (y grows downward); culled as the states say.
inline bool CulledTriangle(const Setup3D& s, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    int64_t ax = a.snappedX, ay = a.snappedY, bx = b.snappedX, by = b.snappedY, cx = c.snappedX, cy = c.snappedY;
    int64_t area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (area == 0) return true;
    return (s.draw.cull == kCullCcw && area < 0) || (s.draw.cull == kCullCw && area > 0);
}

// Where a draw's vertices come from: stream 0 (and 1 when tweening), `count` whole
// vertices each.
struct VertexSource {
    const uint8_t* data[2] = {nullptr, nullptr};
    uint32_t stride[2] = {0, 0};
    uint32_t count = 0;
};

// Indices of a draw; null data: vertices are taken in order from `first`.
struct IndexSource {
    const uint8_t* data = nullptr;
    bool wide = false;   // 32-bit indices
    uint32_t count = 0;  // indices available from data
    int64_t base = 0;    // added to each index
    uint32_t first = 0;  // non-indexed draws
};

void Draw3D(Device::Impl& d, const VertexLayout& layout, uint32_t type, uint32_t primitiveCount,
            const VertexSource& vertices, const IndexSource& indices);
// The vertices (or indices) that `count` primitives of `type` take.
uint32_t VerticesNeeded(uint32_t type, uint32_t count);

namespace test {
// Shown every 3D draw before it is drawn, so that a benchmark can record the draws of a
// frame and give another renderer the same work. Empty: none.
using DrawObserver3D = std::function<void(const Device::Impl&, const VertexLayout&, uint32_t type,
                                          uint32_t primitiveCount, const VertexSource&, const IndexSource&)>;
void ObserveDraws3D(DrawObserver3D observer);
}  // namespace test

}  // namespace gfx
