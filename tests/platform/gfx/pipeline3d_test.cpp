// The fixed-function 3D path: clipping, culling, depth, fill modes and exact coverage.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/gfx/pipeline3d/pipeline3d.h"
#include "platform/gfxutil/matrix.h"
#include "tests/platform/gfx/fixture3d.h"

namespace gfxtest {
namespace {

using gfx::kTriangleList;

TEST_F(Device3DTest, IdentityTransformsMapClipSpaceOntoTheViewport) {
    // A quad from clip (-0.5, -0.5) to (0.5, 0.5): pixels 16..47 across, 12..35 down.
    std::vector<gfx::ColourVertex3D> v = {CV(-0.5f, 0.5f, 0.5f, 0xFF00FF00u),  CV(0.5f, 0.5f, 0.5f, 0xFF00FF00u),
                                          CV(-0.5f, -0.5f, 0.5f, 0xFF00FF00u), CV(0.5f, 0.5f, 0.5f, 0xFF00FF00u),
                                          CV(0.5f, -0.5f, 0.5f, 0xFF00FF00u),  CV(-0.5f, -0.5f, 0.5f, 0xFF00FF00u)};
    ASSERT_EQ(Draw3D(kTriangleList, 2, v), gfx::kOk);
    auto p = Pixels();
    EXPECT_EQ(Drawn(p), 32 * 24);
    EXPECT_EQ(At(p, 16, 12), 0xFF00FF00u);
    EXPECT_EQ(At(p, 47, 35), 0xFF00FF00u);
    EXPECT_EQ(At(p, 15, 12), 0xFF000000u);
    EXPECT_EQ(At(p, 48, 35), 0xFF000000u);
}

bool Near(uint32_t a, uint32_t b, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

struct LitCase {
    const char* name;
    gfx::Light light;
    float vertexX;  // clip x of the vertex (y 0, z 0.5, normal toward -z)
    bool specular;
    gfx::ColourValue materialDiffuse;
    uint32_t expected;  // worked out by hand in the comments
};

gfx::Light MakeLight(uint32_t type, gfx::Vector3 position, gfx::Vector3 direction) {
    gfx::Light l;
    l.type = type;
    l.diffuse = {1, 1, 1, 1};
    l.specular = {1, 1, 1, 1};
    l.position = position;
    l.direction = direction;
    l.range = 10;
    l.attenuation0 = 1;
    return l;
}

TEST_F(Device3DTest, LitVertexColoursMatchHandComputedValues) {
    // Global ambient 32/255, material ambient white, no emissive: every case adds 32 to the
    // diffuse term, which is material diffuse x light diffuse x N.L x attenuation x spot.
    const gfx::ColourValue md{1.0f, 0.6f, 0.2f, 1.0f};
    gfx::Light directional = MakeLight(gfx::kLightDirectional, {}, {0, 0.8f, 0.6f});  // N.L = 0.6
    gfx::Light point = MakeLight(gfx::kLightPoint, {0, 0, -2}, {});
    point.attenuation1 = 0.6f;  // distance 2.5: 1 / (1 + 1.5) = 0.4
    gfx::Light farPoint = point;
    farPoint.range = 2;  // 2.5 away: out of range, ambient only
    gfx::Light spot = MakeLight(gfx::kLightSpot, {0, 0, -0.5f}, {0, 0, 1});
    spot.theta = 60 * 3.14159265f / 180;
    spot.phi = 90 * 3.14159265f / 180;
    spot.falloff = 1;
    gfx::Light spot2 = spot;
    spot2.falloff = 2;
    gfx::Light head = MakeLight(gfx::kLightDirectional, {}, {0, 0, 1});  // N.L = 1, N.H = 1
    const float offAxis = std::tan(40 * 3.14159265f / 180);              // 40 degrees off the spot axis
    const LitCase cases[] = {
        // 32 + 255 x (1, 0.6, 0.2) x 0.6 = 185, 123.8, 62.6
        {"directional", directional, 0, false, md, 0xFFB97C3Fu},
        // 32 + 255 x (1, 0.6, 0.2) x 0.4 = 134, 93.2, 52.4
        {"point", point, 0, false, md, 0xFF865D34u},
        {"point out of range", farPoint, 0, false, md, 0xFF202020u},
        // On the axis, one unit away: spot factor 1, attenuation 1, N.L 1:
        // 32 + 255 x (1, 0.6, 0.2) = 287 (held at 255), 185, 83
        {"spot on axis", spot, 0, false, md, 0xFFFFB953u},
        // rho = cos 40: (0.76604 - 0.70711) / (0.86603 - 0.70711) = 0.37083; N.L = 0.76604;
        // 32 + 255 x (1, 0.6, 0.2) x 0.28407 = 104.4, 75.5, 46.5
        {"spot penumbra", spot, offAxis, false, md, 0xFF684B2Eu},
        // falloff 2: 0.37083^2 x 0.76604 = 0.10534: 58.9, 48.1, 37.4
        {"spot falloff", spot2, offAxis, false, md, 0xFF3B3025u},
        // Diffuse 32 + 51 = 83, specular 0.4 x 255 = 102 added after: 185.
        {"specular", head, 0, true, {0.2f, 0.2f, 0.2f, 1.0f}, 0xFFB9B9B9u},
    };
    device->SetFVF(gfx::kFvfMeshVertex);
    device->SetRenderState(gfx::kRsLighting, 1);
    device->SetRenderState(gfx::kRsAmbient, 0x00202020u);
    device->SetRenderState(gfx::kRsLocalViewer, 0);
    for (const LitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        gfx::Material m;
        m.diffuse = c.materialDiffuse;
        m.ambient = {1, 1, 1, 1};
        m.specular = {0.4f, 0.4f, 0.4f, 0};
        m.power = 10;
        device->SetMaterial(&m);
        device->SetLight(0, &c.light);
        device->LightEnable(0, 1);
        device->SetRenderState(gfx::kRsSpecularEnable, c.specular ? 1 : 0);
        std::vector<gfx::MeshVertex3D> v = {MV(c.vertexX, 0, 0.5f, 0, 0, -1)};
        ASSERT_EQ(Draw3D(gfx::kPointList, 1, v), gfx::kOk);
        int px = int(std::ceil((1 + c.vertexX) * 32 - 0.5f));
        uint32_t got = At(Pixels(), px, 24);
        EXPECT_TRUE(Near(got, c.expected)) << std::hex << got << " expected " << c.expected;
    }
    // Lighting off and no colour in the vertex: white.
    device->SetRenderState(gfx::kRsLighting, 0);
    Clear();
    ASSERT_EQ(Draw3D(gfx::kPointList, 1, std::vector<gfx::MeshVertex3D>{MV(0, 0, 0.5f, 0, 0, -1)}), gfx::kOk);
    EXPECT_EQ(At(Pixels(), 32, 24), 0xFFFFFFFFu);
}

// A quad over clip x from x0 to x1 at depth z in one colour, as a triangle list.
std::vector<gfx::ColourVertex3D> Slab(float x0, float x1, float z, uint32_t colour) {
    return {CV(x0, 1, z, colour), CV(x1, 1, z, colour),  CV(x0, -1, z, colour),
            CV(x1, 1, z, colour), CV(x1, -1, z, colour), CV(x0, -1, z, colour)};
}

TEST_F(Device3DTest, DepthTestKeepsTheNearerSurfaceWhateverTheOrder) {
    const uint32_t kNear = 0xFFFF0000u, kFar = 0xFF0000FFu;
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        Clear();
        auto nearSlab = Slab(-1, 0.5f, 0.3f, kNear), farSlab = Slab(-0.5f, 1, 0.6f, kFar);
        Draw3D(kTriangleList, 2, nearFirst ? nearSlab : farSlab);
        Draw3D(kTriangleList, 2, nearFirst ? farSlab : nearSlab);
        auto p = Pixels();
        EXPECT_EQ(At(p, 4, 10), kNear);   // near only
        EXPECT_EQ(At(p, 32, 10), kNear);  // overlap
        EXPECT_EQ(At(p, 60, 10), kFar);   // far only
    }
    // Depth writes off: the far slab drawn next is still tested against the cleared 1.0
    // and overwrites the near one.
    Clear();
    device->SetRenderState(gfx::kRsZWriteEnable, 0);
    Draw3D(kTriangleList, 2, Slab(-1, 0.5f, 0.3f, kNear));
    Draw3D(kTriangleList, 2, Slab(-0.5f, 1, 0.6f, kFar));
    EXPECT_EQ(At(Pixels(), 32, 10), kFar);
    // Greater: the farther surface wins; depth off: the last drawn wins.
    device->SetRenderState(gfx::kRsZWriteEnable, 1);
    device->SetRenderState(gfx::kRsZFunc, gfx::kCmpGreater);
    device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 0.0f, 0);
    Draw3D(kTriangleList, 2, Slab(-0.5f, 1, 0.6f, kFar));
    Draw3D(kTriangleList, 2, Slab(-1, 0.5f, 0.3f, kNear));
    EXPECT_EQ(At(Pixels(), 32, 10), kFar);
    device->SetRenderState(gfx::kRsZEnable, 0);
    Draw3D(kTriangleList, 2, Slab(-1, 0.5f, 0.3f, kNear));
    EXPECT_EQ(At(Pixels(), 32, 10), kNear);
}

// Whether pixel centre (x, y) lies inside the convex polygon by at least `margin` pixels
// (negative margin: within that distance outside).
bool InsideConvex(const std::vector<std::pair<float, float>>& poly, float x, float y, float margin) {
    float sign = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        auto [ax, ay] = poly[i];
        auto [bx, by] = poly[(i + 1) % poly.size()];
        float cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        float len = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
        float d = cross / len;
        if (sign == 0) sign = d >= 0 ? 1.0f : -1.0f;
        if (d * sign < margin) return false;
    }
    return true;
}

TEST_F(Device3DTest, TriangleCrossingTheNearPlaneDrawsOnlyItsVisiblePart) {
    // 90 degrees vertical, aspect 4:3, near 1: screen x = 32 + 24 x / z, y = 24 - 24 y / z.
    gfx::Matrix proj = gfxutil::MatrixPerspectiveFovLH(3.14159265f / 2, 64.0f / 48.0f, 1.0f, 100.0f);
    device->SetTransform(gfx::kTransformProjection, &proj);
    // A floor triangle (y = -1) with its third corner behind the eye. Cut at z = 1 its
    // edges reach x = +-1.25, so the picture is the trapezoid (20, 30) (44, 30) (62, 48)
    // (2, 48).
    std::vector<gfx::ColourVertex3D> v = {CV(-2, -1, 4, 0xFF00FF00u), CV(2, -1, 4, 0xFF00FF00u),
                                          CV(0, -1, -4, 0xFF00FF00u)};
    ASSERT_EQ(Draw3D(kTriangleList, 1, v), gfx::kOk);
    auto p = Pixels();
    std::vector<std::pair<float, float>> trapezoid = {{20, 30}, {44, 30}, {62, 48}, {2, 48}};
    int inside = 0;
    for (int y = 0; y < int(kH); ++y)
        for (int x = 0; x < int(kW); ++x) {
            bool drawn = At(p, x, y) == 0xFF00FF00u;
            if (drawn) {
                EXPECT_TRUE(InsideConvex(trapezoid, float(x), float(y), -0.75f)) << x << "," << y;
            }
            if (InsideConvex(trapezoid, float(x), float(y), 0.75f)) {
                EXPECT_TRUE(drawn) << x << "," << y;
                ++inside;
            }
        }
    EXPECT_GT(inside, 400);
    // Wholly behind the eye, or with a corner exactly at the eye: nothing wrong drawn.
    Clear();
    ASSERT_EQ(Draw3D(kTriangleList, 1, std::vector<gfx::ColourVertex3D>{CV(-1, -1, -2), CV(1, -1, -2), CV(0, 1, -3)}),
              gfx::kOk);
    ASSERT_EQ(Draw3D(kTriangleList, 1, std::vector<gfx::ColourVertex3D>{CV(0, 0, 0), CV(1, -1, -2), CV(0, 1, -3)}),
              gfx::kOk);
    EXPECT_EQ(Drawn(Pixels()), 0);
}

TEST_F(Device3DTest, TexturesMapPerspectiveCorrectly) {
    gfx::Matrix proj = gfxutil::MatrixPerspectiveFovLH(3.14159265f / 2, 64.0f / 48.0f, 1.0f, 100.0f);
    device->SetTransform(gfx::kTransformProjection, &proj);
    std::vector<uint32_t> checker(64);
    for (int i = 0; i < 64; ++i) checker[size_t(i)] = ((i % 8 + i / 8) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    gfx::Texture* tex = MakeTexture(8, 8, checker);
    UseTexture(tex, gfx::kFilterPoint, gfx::kAddressWrap);
    // A floor from z = 2 to z = 10, x from -4 to 4; u runs with x, v with z.
    auto floorV = [](float x, float z, float u, float v) { return CV(x, -1, z, 0xFFFFFFFFu, u, v); };
    std::vector<gfx::ColourVertex3D> v = {floorV(-4, 10, 0, 1), floorV(4, 10, 1, 1), floorV(-4, 2, 0, 0),
                                          floorV(4, 10, 1, 1),  floorV(4, 2, 1, 0),  floorV(-4, 2, 0, 0)};
    ASSERT_EQ(Draw3D(kTriangleList, 2, v), gfx::kOk);
    auto p = Pixels();
    int checked = 0, wrong = 0, affineWrong = 0;
    for (int y = 27; y < int(kH); ++y)
        for (int x = 0; x < int(kW); ++x) {
            // Back from the screen to the floor: y = -1 gives z = 24 / (Y - 24), x = (X - 32) z / 24.
            float z = 24.0f / (float(y) - 24.0f);
            float wx = (float(x) - 32.0f) * z / 24.0f;
            if (z < 2 || z > 10 || wx < -4 || wx > 4) continue;
            float u = (wx + 4) / 8, vv = (z - 2) / 8;
            // Screen-linear v between the rows of z = 10 (y 26.4) and z = 2 (y 36): what an
            // affine mapping would give down the middle.
            float affineV = (36.0f - float(y)) / (36.0f - 26.4f);
            float fu = u * 8, fv = vv * 8;
            if (std::fabs(fu - std::round(fu)) < 0.15f || std::fabs(fv - std::round(fv)) < 0.15f) continue;
            uint32_t expected = ((int(fu) + int(fv)) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
            ++checked;
            wrong += At(p, x, y) != expected;
            if (std::fabs(affineV * 8 - std::round(affineV * 8)) > 0.15f)
                affineWrong += (((int(fu) + int(affineV * 8)) & 1) ? 0xFFFFFFFFu : 0xFF000000u) != expected;
        }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(affineWrong, 20);  // the check would catch an affine mapping
    tex->Release();
}

TEST_F(Device3DTest, CullModesDropTheMatchingWinding) {
    // Clockwise on the screen (y down): top, bottom right, bottom left.
    std::vector<gfx::ColourVertex3D> cw = {CV(0, 0.8f, 0.5f), CV(0.8f, -0.8f, 0.5f), CV(-0.8f, -0.8f, 0.5f)};
    std::vector<gfx::ColourVertex3D> ccw = {cw[0], cw[2], cw[1]};
    struct {
        uint32_t mode;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{gfx::kCullNone, true, true}, {gfx::kCullCw, false, true}, {gfx::kCullCcw, true, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.mode);
        device->SetRenderState(gfx::kRsCullMode, c.mode);
        Clear();
        Draw3D(kTriangleList, 1, cw);
        EXPECT_EQ(Drawn(Pixels()) > 0, c.cwDrawn);
        Clear();
        Draw3D(kTriangleList, 1, ccw);
        EXPECT_EQ(Drawn(Pixels()) > 0, c.ccwDrawn);
    }
}

TEST_F(Device3DTest, WireframeDrawsTheEdgesOnly) {
    std::vector<gfx::ColourVertex3D> tri = {CV(ClipX(8), ClipY(4), 0.5f), CV(ClipX(56), ClipY(4), 0.5f),
                                            CV(ClipX(8), ClipY(44), 0.5f)};
    Draw3D(kTriangleList, 1, tri);
    int solid = Drawn(Pixels());
    Clear();
    device->SetRenderState(gfx::kRsFillMode, gfx::kFillWireframe);
    Draw3D(kTriangleList, 1, tri);
    auto p = Pixels();
    EXPECT_EQ(At(p, 20, 14), 0xFF000000u);  // inside
    EXPECT_EQ(At(p, 30, 4), 0xFFFFFFFFu);   // top edge
    EXPECT_EQ(At(p, 8, 24), 0xFFFFFFFFu);   // left edge
    EXPECT_EQ(At(p, 32, 24), 0xFFFFFFFFu);  // hypotenuse (x + 1.2 y = 60.8 at pixel centres)
    int wire = Drawn(p);
    EXPECT_GT(wire, 100);
    EXPECT_LT(wire, solid / 3);
    device->SetRenderState(gfx::kRsFillMode, gfx::kFillPoint);
    Clear();
    Draw3D(kTriangleList, 1, tri);
    EXPECT_EQ(Drawn(Pixels()), 3);
}

TEST_F(Device3DTest, SharedEdgesAreDrawnOnce) {
    // Additive blending shows any pixel drawn twice as 0x80 instead of 0x40.
    device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
    device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendOne);
    device->SetRenderState(gfx::kRsDestBlend, gfx::kBlendOne);
    device->SetRenderState(gfx::kRsZEnable, 0);
    const uint32_t c = 0xFF404040u;
    // A fan of eight triangles around an off-grid centre, with off-grid rim vertices.
    std::vector<gfx::ColourVertex3D> fan = {CV(0.013f, -0.071f, 0.5f, c)};
    for (int i = 0; i <= 8; ++i) {
        float a = float(i) * 3.14159265f / 4 + 0.1f;
        fan.push_back(CV(0.83f * std::cos(a), 0.77f * std::sin(a), 0.5f, c));
    }
    ASSERT_EQ(Draw3D(gfx::kTriangleFan, 8, fan), gfx::kOk);
    auto p = Pixels();
    int covered = 0;
    for (uint32_t px : p) {
        EXPECT_TRUE(px == 0xFF000000u || px == 0xFF404040u) << std::hex << px;
        covered += px == 0xFF404040u;
    }
    EXPECT_GT(covered, 1000);
    // No gaps either: the fan's centre region is whole.
    for (int y = 18; y < 30; ++y)
        for (int x = 26; x < 38; ++x) EXPECT_EQ(At(p, x, y), 0xFF404040u) << x << "," << y;
}

TEST_F(Device3DTest, DirectSpansMatchTheGeneralSpans) {
    // A lit, textured, perspective, mip-mapped mesh drawn twice: once on the direct path for
    // opaque modulated spans, once forced onto the general one by an alpha test that passes
    // everything. The pictures must agree to the bit.
    gfx::Matrix proj = gfxutil::MatrixPerspectiveFovLH(1.2f, 64.0f / 48.0f, 0.5f, 50.0f);
    device->SetTransform(gfx::kTransformProjection, &proj);
    gfx::Texture* tex = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &tex), gfx::kOk);
    for (uint32_t l = 0; l < tex->GetLevelCount(); ++l) {
        gfx::LockedRect lr;
        tex->LockRect(l, &lr, nullptr, 0);
        for (uint32_t y = 0; y < (16u >> l); ++y)
            for (uint32_t x = 0; x < (16u >> l); ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] =
                    0x80000000u | (x * 37 + y * 11 + l * 50) % 256 << 16 | (x * 13) % 256 << 8 |
                    (y * 29 + l * 70) % 256;
        tex->UnlockRect(l);
    }
    UseTexture(tex, gfx::kFilterLinear, gfx::kAddressWrap);
    device->SetSamplerState(0, gfx::kSampMipFilter, gfx::kFilterPoint);
    device->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopSelectArg1);
    device->SetFVF(gfx::kFvfMeshVertex);
    device->SetRenderState(gfx::kRsLighting, 1);
    gfx::Light l = MakeLight(gfx::kLightPoint, {1, 2, -1}, {});
    l.diffuse = {0.9f, 0.7f, 0.5f, 1};
    device->SetLight(0, &l);
    device->LightEnable(0, 1);
    gfx::Material m;
    m.diffuse = {1, 1, 1, 1};
    device->SetMaterial(&m);
    std::vector<gfx::MeshVertex3D> v;
    for (int i = 0; i < 6; ++i) {
        float x0 = -3 + i, x1 = x0 + 1;
        float n = 0.3f * float(i - 3);
        v.push_back(MV(x0, -1, 1, n, 0.6f, -0.7f, x0 * 2, 0));
        v.push_back(MV(x1, -1, 9, -n, 0.7f, -0.6f, x1 * 2, 8));
        v.push_back(MV(x1, -1, 1, n, 0.5f, -0.8f, x1 * 2, 0));
    }
    ASSERT_EQ(Draw3D(kTriangleList, 6, v), gfx::kOk);
    auto direct = Pixels();
    EXPECT_GT(Drawn(direct), 300);
    Clear();
    device->SetRenderState(gfx::kRsAlphaTestEnable, 1);
    device->SetRenderState(gfx::kRsAlphaFunc, gfx::kCmpAlways);
    ASSERT_EQ(Draw3D(kTriangleList, 6, v), gfx::kOk);
    EXPECT_EQ(Pixels(), direct);
    tex->Release();
}

TEST_F(Device3DTest, LinesAndPointsAreClippedAndDepthTested) {
    // A horizontal line across row 24 from clip x -0.5 to 0.5: pixels 16 .. 47 (the last
    // pixel on by default).
    std::vector<gfx::ColourVertex3D> line = {CV(-0.5f, 0, 0.5f, 0xFF00FF00u), CV(0.5f, 0, 0.5f, 0xFF00FF00u)};
    ASSERT_EQ(Draw3D(gfx::kLineList, 1, line), gfx::kOk);
    auto p = Pixels();
    EXPECT_EQ(At(p, 16, 24), 0xFF00FF00u);
    EXPECT_EQ(At(p, 40, 24), 0xFF00FF00u);
    EXPECT_EQ(At(p, 15, 24), 0xFF000000u);
    EXPECT_EQ(Drawn(p), 33);
    // Behind a nearer slab the line is hidden; a point in front of it shows.
    Clear();
    Draw3D(kTriangleList, 2, Slab(-1, 0, 0.2f, 0xFFFF0000u));
    Draw3D(gfx::kLineList, 1, line);
    Draw3D(gfx::kPointList, 1, std::vector<gfx::ColourVertex3D>{CV(ClipX(8), ClipY(10), 0.1f, 0xFF0000FFu)});
    p = Pixels();
    EXPECT_EQ(At(p, 20, 24), 0xFFFF0000u);
    EXPECT_EQ(At(p, 40, 24), 0xFF00FF00u);
    EXPECT_EQ(At(p, 8, 10), 0xFF0000FFu);
    // A line leaving through the near plane stops there: with a perspective camera, from
    // straight ahead to behind the eye it draws from the centre down to the bottom edge only.
    Clear();
    gfx::Matrix proj = gfxutil::MatrixPerspectiveFovLH(3.14159265f / 2, 64.0f / 48.0f, 1.0f, 100.0f);
    device->SetTransform(gfx::kTransformProjection, &proj);
    ASSERT_EQ(Draw3D(gfx::kLineStrip, 1, std::vector<gfx::ColourVertex3D>{CV(0, -1, 8), CV(0, -1, -8)}), gfx::kOk);
    p = Pixels();
    int drawn = Drawn(p);
    EXPECT_GT(drawn, 10);
    for (int y = 0; y < int(kH); ++y)
        for (int x = 0; x < int(kW); ++x)
            if (At(p, x, y) != 0xFF000000u) {
                EXPECT_EQ(x, 32);
                EXPECT_GE(y, 27);  // 24 + 24 / 8: nothing above where the line starts
            }
}

// Clip-space vertices against the near and far planes, the guard band eight viewports out
// and the eye: bit 0 near, 1 far, 2 left, 3 right, 4 bottom, 5 top, 6 behind the eye.
TEST(ClipOutCode, EachPlaneItsOwnBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y, z, w;
        uint32_t code;
    };
    const Case cases[] = {
        {0, 0, 0.5f, 1, 0},  {-8, 8, 0, 1, 0},       {8, -8, 1, 1, 0},         {0, 0, -0.1f, 1, 1},
        {0, 0, 1.5f, 1, 2},  {-8.5f, 0, 0.5f, 1, 4}, {8.5f, 0, 0.5f, 1, 8},    {0, -9, 0.5f, 1, 16},
        {0, 9, 0.5f, 1, 32}, {0, 0, 0, 0, 64},       {0, 0, -1, -1, 125},      {nan, 0, 0.5f, 1, 12},
        {0, 0, nan, 1, 3},   {0, 0, 0.5f, nan, 126}, {0, 0, 1e-7f, 1e-7f, 64},
    };
    for (const Case& c : cases) {
        gfx::ClipVertex v{};
        v.x = c.x, v.y = c.y, v.z = c.z, v.w = c.w;
        EXPECT_EQ(gfx::OutCode(v), c.code) << c.x << " " << c.y << " " << c.z << " " << c.w;
    }
}

// Unlit, untweened vertices with their texture coordinates passed through take the short
// path; its clip-space values and attributes must be the general path's, to the bit, for
// every layout it takes and for values out of range.
TEST(SimpleVertexPath, AgreesWithTheGeneralPathToTheBit) {
    struct LayoutCase {
        const char* name;
        uint32_t fvf;
        uint32_t sources[2];  // the set each stage's coordinates come from
    };
    const uint32_t kOneAndThreeFloats = 3u << 16 | 1u << 18;  // set 0 one float, set 1 three
    const LayoutCase layouts[] = {
        {"position, diffuse, two sets", gfx::kFvfColourVertex, {0, 1}},
        {"specular too, sets swapped", gfx::kFvfColourVertex | gfx::kFvfSpecular, {1, 0}},
        {"no diffuse, one and three floats", gfx::kFvfXyz | gfx::kFvfTex2 | kOneAndThreeFloats, {0, 1}},
        {"no colour, no coordinates, set beyond eight", gfx::kFvfXyz, {0, 9}},
        {"set missing from the vertex", gfx::kFvfXyz | gfx::kFvfDiffuse | gfx::kFvfTex1, {1, 0}},
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float reals[] = {0.25f, -3.5f, 1e9f, 2e18f, -7e-3f, inf, nan, 12.0f, -0.0f, 5e17f, 0.75f};
    gfx::Matrix proj = gfxutil::MatrixPerspectiveFovLH(1.1f, 4.0f / 3.0f, 0.5f, 300.0f);
    gfx::Matrix view = gfxutil::MatrixMultiply(gfxutil::MatrixLookAtLH({3, 40, -9}, {1, 0, 30}, {0, 1, 0}),
                                               gfxutil::MatrixRotationZ(0.1f));
    gfx::Matrix viewProj = gfxutil::MatrixMultiply(view, proj);
    for (const LayoutCase& c : layouts) {
        SCOPED_TRACE(c.name);
        gfx::VertexSetup general;
        ASSERT_TRUE(gfx::LayoutFromFvf(c.fvf, &general.layout));
        std::memcpy(general.worldViewProj, viewProj.m, sizeof general.worldViewProj);
        for (int i = 0; i < 2; ++i) general.tex[i].source = c.sources[i];
        gfx::VertexSetup simple;
        std::memcpy(static_cast<void*>(&simple), &general, sizeof simple);
        simple.simple = true;
        const uint32_t stride = general.layout.minStride;
        for (uint32_t n = 0; n < 64; ++n) {
            // Each vertex's words: reals from the table in turn, colours as they fall.
            std::vector<uint8_t> bytes(stride);
            for (uint32_t w = 0; w * 4 < stride; ++w) {
                float f = reals[(n * 7 + w * 3) % std::size(reals)] * float(1 + (n + w) % 5);
                std::memcpy(&bytes[w * 4], &f, 4);
            }
            for (int32_t colour : {general.layout.diffuse, general.layout.specular})
                if (colour >= 0) {
                    uint32_t argb = 0x9E3779B9u * (n + 1) + uint32_t(colour);
                    std::memcpy(&bytes[size_t(colour)], &argb, 4);
                }
            gfx::ClipVertex expected, actual;
            gfx::ProcessVertex(general, bytes.data(), nullptr, &expected);
            gfx::ProcessVertex(simple, bytes.data(), nullptr, &actual);
            SCOPED_TRACE("vertex " + std::to_string(n));
            ASSERT_EQ(actual.ok, expected.ok);
            EXPECT_EQ(0, std::memcmp(&actual.x, &expected.x, 4 * sizeof(float)));
            EXPECT_EQ(0, std::memcmp(actual.a, expected.a, sizeof actual.a));
        }
    }
}

}  // namespace
}  // namespace gfxtest
