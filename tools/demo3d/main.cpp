// kestrix-3d-demo: a cube and a sphere built straight into vertex and index buffers,
// lit by a directional and a point light, textured with a mip-mapped checker and drawn
// depth-tested through the software device's fixed-function pipeline. Escape leaves.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/frame/entry.h"
#include "engine/frame/frame_update.h"
#include "engine/frame/timing.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/graphics_state.h"
#include "engine/graphics/scene.h"
#include "engine/input/keyboard.h"
#include "engine/scene3d/mesh_geometry.h"
#include "platform/gfx/device.h"
#include "platform/gfxutil/matrix.h"
#include "tools/demo3d/flyover.h"

namespace {

constexpr uint32_t kEscape = 27;
constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr int32_t kWidth = 800, kHeight = 600;

// One mesh in device buffers.
struct Model {
    // Null when the geometry was empty or buffer creation failed; DrawModel draws nothing unless
    // both buffers are set.
    gfx::VertexBuffer* vertices = nullptr;
    gfx::IndexBuffer* indices = nullptr;
    uint32_t vertexCount = 0, primitiveCount = 0, primitiveType = gfx::kTriangleList;

    void Release() {
        gfx::SafeRelease(vertices);
        gfx::SafeRelease(indices);
    }
};

// Copies the geometry's vertex and index arrays into managed device buffers; the counts are copied
// first, so even a model whose buffers failed still reports them.
Model Upload(gfx::Device* device, const SurfaceGeometry& g) {
    // memcpy below copies MeshVertex arrays byte for byte into a buffer read with a
    // gfx::MeshVertex3D stride, so the two sizes must agree.
    static_assert(sizeof(MeshVertex) == sizeof(gfx::MeshVertex3D), "one vertex layout");
    Model m;
    m.vertexCount = uint32_t(g.vertices.size());
    m.primitiveCount = g.primitiveCount;
    m.primitiveType = g.primitiveType;
    void* p = nullptr;
    uint32_t vbytes = uint32_t(g.vertices.size() * sizeof(MeshVertex));
    // Indices are 16-bit, so each takes two bytes; 36 indices make 72 bytes.
    uint32_t ibytes = uint32_t(g.indices.size() * sizeof(uint16_t));
    // Empty geometry returns a model with null buffers, which DrawModel then skips.
    if (vbytes == 0 || ibytes == 0) return m;
    if (gfx::Succeeded(device->CreateVertexBuffer(vbytes, 0, gfx::kFvfMeshVertex, gfx::kPoolManaged, &m.vertices)) &&
        gfx::Succeeded(m.vertices->Lock(0, 0, &p, 0))) {
        std::memcpy(p, g.vertices.data(), vbytes);
        m.vertices->Unlock();
    }
    if (gfx::Succeeded(device->CreateIndexBuffer(ibytes, 0, gfx::kFormatIndex16, gfx::kPoolManaged, &m.indices)) &&
        gfx::Succeeded(m.indices->Lock(0, 0, &p, 0))) {
        std::memcpy(p, g.indices.data(), ibytes);
        m.indices->Unlock();
    }
    return m;
}

// A 64 x 64 checker with every mip level filled (each level keeps eight squares across,
// so the pattern stays crisp while the texture shrinks).
gfx::Texture* MakeChecker(gfx::Device* device, uint32_t light, uint32_t dark) {
    gfx::Texture* t = nullptr;
    // A level count of 0 is passed, and the loop fills however many levels the texture then
    // reports.
    if (gfx::Failed(device->CreateTexture(64, 64, 0, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &t))) return nullptr;
    for (uint32_t level = 0; level < t->GetLevelCount(); ++level) {
        gfx::LockedRect lr;
        if (gfx::Failed(t->LockRect(level, &lr, nullptr, 0))) continue;
        // Worked sizes: level 0 is 64 pixels with 8-pixel squares, level 3 is 8 pixels with
        // 1-pixel squares, and level 4 is 4 pixels with 1-pixel squares, so four squares across.
        uint32_t size = 64u >> level, square = size >= 8 ? size / 8 : 1;
        for (uint32_t y = 0; y < size; ++y) {
            // Rows are addressed through the pitch, which may be wider than size times four bytes.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch);
            // Colour comes from the parity of the square coordinates: at level 0, pixel (9, 0)
            // lies in square (1, 0), which is odd, so it is dark.
            for (uint32_t x = 0; x < size; ++x) row[x] = ((x / square + y / square) & 1) ? dark : light;
        }
        t->UnlockRect(level);
    }
    return t;
}

// The 3D states, set every frame: a device reset puts every state back to its default.
void SetSceneStates(gfx::Device* d) {
    // Left-handed view from (0, 1.5, -5) towards the origin, with y up.
    gfx::Matrix view = gfxutil::MatrixLookAtLH({0, 1.5f, -5}, {0, 0, 0}, {0, 1, 0});
    // Vertical field of view 0.9 radians, aspect 800/600, near plane 0.5, far plane 100.
    gfx::Matrix proj = gfxutil::MatrixPerspectiveFovLH(0.9f, float(kWidth) / kHeight, 0.5f, 100.0f);
    d->SetTransform(gfx::kTransformView, &view);
    d->SetTransform(gfx::kTransformProjection, &proj);
    d->SetRenderState(gfx::kRsZEnable, 1);
    d->SetRenderState(gfx::kRsZWriteEnable, 1);
    d->SetRenderState(gfx::kRsCullMode, gfx::kCullCcw);
    d->SetRenderState(gfx::kRsAlphaBlendEnable, 0);
    d->SetRenderState(gfx::kRsLighting, 1);
    // A grey ambient term; the material's white ambient passes it through unchanged.
    d->SetRenderState(gfx::kRsAmbient, 0x00282828u);
    d->SetRenderState(gfx::kRsSpecularEnable, 1);
    gfx::Light sun;
    sun.type = gfx::kLightDirectional;
    sun.diffuse = {0.9f, 0.9f, 0.8f, 1};
    sun.specular = {1, 1, 1, 1};
    sun.direction = {-0.5f, -0.7f, 0.6f};
    d->SetLight(0, &sun);
    d->LightEnable(0, 1);
    gfx::Light lamp;
    lamp.type = gfx::kLightPoint;
    lamp.diffuse = {0.2f, 0.4f, 1.0f, 1};
    lamp.position = {2.5f, 0.5f, -1.5f};
    lamp.range = 10;
    lamp.attenuation0 = 0.2f;
    lamp.attenuation1 = 0.3f;
    d->SetLight(1, &lamp);
    d->LightEnable(1, 1);
    gfx::Material m;
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 1, 1, 1};
    m.specular = {0.6f, 0.6f, 0.6f, 1};
    m.power = 24;
    d->SetMaterial(&m);
    d->SetFVF(gfx::kFvfMeshVertex);
    // The texel is multiplied by the lit diffuse colour, alpha comes from the texture alone, and
    // stage 1 is disabled so the chain ends after stage 0.
    d->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
    d->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
    d->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
    d->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopSelectArg1);
    d->SetTextureStageState(0, gfx::kTssAlphaArg1, gfx::kTaTexture);
    d->SetTextureStageState(1, gfx::kTssColorOp, gfx::kTopDisable);
    d->SetSamplerState(0, gfx::kSampMagFilter, gfx::kFilterLinear);
    d->SetSamplerState(0, gfx::kSampMinFilter, gfx::kFilterLinear);
    // Point mip filtering picks one mip level per pixel, and wrap addressing repeats the checker
    // outside 0..1.
    d->SetSamplerState(0, gfx::kSampMipFilter, gfx::kFilterPoint);
    d->SetSamplerState(0, gfx::kSampAddressU, gfx::kAddressWrap);
    d->SetSamplerState(0, gfx::kSampAddressV, gfx::kAddressWrap);
}

void DrawModel(gfx::Device* d, const Model& m, gfx::Texture* texture, const gfx::Matrix& world) {
    if (!m.vertices || !m.indices) return;
    d->SetTransform(gfx::kTransformWorld, &world);
    d->SetTexture(0, texture);
    // The stride must match the vertex layout that the static_assert in Upload checks.
    d->SetStreamSource(0, m.vertices, 0, sizeof(gfx::MeshVertex3D));
    d->SetIndices(m.indices);
    d->DrawIndexedPrimitive(m.primitiveType, 0, 0, m.vertexCount, 0, m.primitiveCount);
}

// Sets the mode, builds the two models and textures once, then redraws every frame with state set
// again, until Escape or the window closes.
void Demo3DMain() {
    SetGraphicMode(kWidth, kHeight, 32, 1, 0);
    SetWindowTitle("Kestrix 3D demo");
    SetClearColor(20, 24, 40);
    gfx::Device* device = gGraphics.device;
    // Without a device the demo returns before creating any buffer or texture.
    if (!device) return;
    Model cube = Upload(device, BuildCubeGeometry());
    Model sphere = Upload(device, BuildSphereGeometry(24));
    gfx::Texture* warm = MakeChecker(device, 0xFFF0D090u, 0xFFB04020u);
    gfx::Texture* cool = MakeChecker(device, 0xFFE0F0FFu, 0xFF3060A0u);
    float angle = 0.0f;
    while (UpdateFrame()) {
        if (IsKeyHit(kEscape)) break;
        ClearScreen();
        SetSceneStates(device);
        // At 30 frames a second, 0.03 per frame turns about 0.9 radians a second.
        angle += 0.03f;
        // The cube tumbles on the left; the sphere spins on the right, passing in front.
        gfx::Matrix spin =
            gfxutil::MatrixMultiply(gfxutil::MatrixRotationY(angle), gfxutil::MatrixRotationX(angle * 0.6f));
        // Scale, then the spin, then a shift to x = -1.1, in that order of MatrixMultiply calls.
        gfx::Matrix cubeWorld =
            gfxutil::MatrixMultiply(gfxutil::MatrixMultiply(gfxutil::MatrixScaling(1.6f, 1.6f, 1.6f), spin),
                                    gfxutil::MatrixTranslation(-1.1f, 0, 0));
        // The sphere orbits with x = 1.1 cos(angle/2) and z = -0.8 sin(angle/2); at angle = π it
        // sits at (0, 0.2, -0.8), the side nearer the camera.
        gfx::Matrix sphereWorld = gfxutil::MatrixMultiply(
            gfxutil::MatrixRotationY(-angle * 1.5f),
            gfxutil::MatrixTranslation(1.1f * std::cos(angle * 0.5f), 0.2f, -0.8f * std::sin(angle * 0.5f)));
        DrawModel(device, cube, warm, cubeWorld);
        DrawModel(device, sphere, cool, sphereWorld);
        EndFrame();
        WaitFrameTime(kFrameSeconds);
    }
    // Nothing of the demo stays bound to the device once it goes.
    device->SetStreamSource(0, nullptr, 0, 0);
    // Buffers and textures are unbound before they are released.
    device->SetIndices(nullptr);
    device->SetTexture(0, nullptr);
    cube.Release();
    sphere.Release();
    gfx::SafeRelease(warm);
    gfx::SafeRelease(cool);
}

}  // namespace

// The scene tour comes first; Tab there moves on to the device demo above.
void DemoMain() {
    // RunFlyover returns true only when Tab was pressed; Escape or closing the window ends the
    // program here.
    if (RunFlyover()) Demo3DMain();
}

// KestrixMain runs DemoMain as the program body.
int main(int argc, char** argv) { return KestrixMain(argc, argv, DemoMain); }
