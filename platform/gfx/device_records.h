#pragma once
// The plain records the software device takes and hands out: vertices, vectors and
// matrices, lights and materials, vertex elements, rectangles, present parameters,
// display modes, capabilities, viewports and surface descriptions.

#include <cstddef>
#include <cstdint>

#include "platform/gfx/formats.h"
#include "platform/gfx/states.h"

namespace os {
struct Window;
}

namespace gfx {

// Pre-transformed vertex of format 0x144: screen position, reciprocal w, ARGB colour,
// one texture-coordinate pair. 28 bytes.
struct TLVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(TLVertex) == 28, "the vertex record is 28 bytes");

// Untransformed vertex of format 0x212: position, normal, two texture-coordinate sets.
// 40 bytes.
struct MeshVertex3D {
    float x, y, z;
    float nx, ny, nz;
    float u0, v0, u1, v1;
};
static_assert(sizeof(MeshVertex3D) == 40, "the vertex record is 40 bytes");

// Untransformed vertex of format 0x242: position, ARGB colour, two texture-coordinate
// sets. 32 bytes.
struct ColourVertex3D {
    float x, y, z;
    uint32_t diffuse;
    float u0, v0, u1, v1;
};
static_assert(sizeof(ColourVertex3D) == 32, "the vertex record is 32 bytes");

struct Vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A colour with real channels, 1.0 = full; lighting works in these.
struct ColourValue {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// A fixed-function light (kLightPoint, kLightSpot, kLightDirectional). Angles in radians.
struct Light {
    uint32_t type = kLightDirectional;
    ColourValue diffuse, specular, ambient;
    Vector3 position;   // world space; point and spot lights
    Vector3 direction;  // world space, need not be unit length; spot and directional lights
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f, attenuation1 = 0.0f, attenuation2 = 0.0f;
    float theta = 0.0f;  // inner cone (full angle)
    float phi = 0.0f;    // outer cone (full angle)
};

struct Material {
    ColourValue diffuse, ambient, specular, emissive;
    float power = 0.0f;
};

// One element of a vertex declaration; a list ends with kDeclEnd.
struct VertexElement {
    uint16_t stream;
    uint16_t offset;  // bytes into the stream's vertex
    uint8_t type;     // kDeclFloat1 .. kDeclColour, kDeclUnused
    uint8_t method;   // 0
    uint8_t usage;    // kDeclUsagePosition, kDeclUsageNormal, kDeclUsageTexCoord, kDeclUsageColour
    uint8_t usageIndex;
};
constexpr VertexElement kDeclEnd = {0xFF, 0, kDeclUnused, 0, 0, 0};

struct VertexBufferDesc {
    uint32_t size;  // bytes
    uint32_t usage, fvf, pool;
};

struct IndexBufferDesc {
    uint32_t size;  // bytes
    uint32_t usage;
    Format format;  // kFormatIndex16 or kFormatIndex32
    uint32_t pool;
};

struct Rect {
    int32_t left, top, right, bottom;
};

struct Point {
    int32_t x, y;
};

struct Matrix {
    float m[4][4];
};

struct PresentParameters {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = kFormatUnknown;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = 0;
    uint32_t multiSampleQuality = 0;
    uint32_t swapEffect = 0;
    os::Window* deviceWindow = nullptr;
    int32_t windowed = 0;
    int32_t enableAutoDepthStencil = 0;
    Format autoDepthStencilFormat = kFormatUnknown;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = 0;
};

struct DisplayMode {
    uint32_t width, height, refreshRate;
    Format format;
};

struct AdapterIdentifier {
    char driver[512];
    char description[512];
    char deviceName[32];
    uint32_t vendorId, deviceId, subSysId, revision;
};

struct Caps {
    uint32_t deviceType;
    uint32_t adapterOrdinal;
    uint32_t caps, caps2, caps3;
    uint32_t presentationIntervals;
    uint32_t devCaps;
    uint32_t primitiveMiscCaps;
    uint32_t rasterCaps;
    uint32_t zCmpCaps;
    uint32_t srcBlendCaps, destBlendCaps;
    uint32_t alphaCmpCaps;
    uint32_t shadeCaps;
    uint32_t textureCaps;
    uint32_t textureFilterCaps;
    uint32_t textureAddressCaps;
    uint32_t maxTextureWidth, maxTextureHeight;
    uint32_t maxTextureBlendStages;
    uint32_t maxSimultaneousTextures;
    uint32_t maxActiveLights;
    uint32_t maxPrimitiveCount;
    uint32_t maxStreams;
    float maxPointSize;
};

struct Viewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

struct RasterStatus {
    int32_t inVBlank;
    uint32_t scanLine;
};

struct SurfaceDesc {
    Format format;
    uint32_t type;  // kResourceSurface
    uint32_t usage;
    uint32_t pool;
    uint32_t multiSampleType;
    uint32_t multiSampleQuality;
    uint32_t width, height;
};

struct LockedRect {
    int32_t pitch;  // bytes from one row to the next
    void* bits;     // first pixel of the locked rectangle
};

}  // namespace gfx
