/*
 * Turns mesh geometry into surfaces held on the device and draws them. BuildSurface and
 * CopySurface make buffers through NewVertexBuffer and NewIndexBuffer. DestroySurface releases
 * those buffers and gives the surface's texture uses back to the cache. ReadSurfaceVertices and
 * ScaleSurface lock stream 0 to read or rewrite positions. DrawSurface resets both stages, places
 * textures up to the device's stage count, draws through Draw, and adds a multiplied pass for any
 * texture left without a stage, using the depth test, lighting switch, environment matrix and
 * tween declaration kept in the scene record.
 */
#include "engine/scene3d/surface.h"

#include <cstring>

#include "engine/graphics/graphics_internal.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "engine/scene3d/scene3d_state.h"
#include "engine/scene3d/texture_cache.h"

namespace {

// Buffers are only written by the engine (reading back is the software device's grace).
constexpr uint32_t kUsageWriteOnly = 0x8;

gfx::Device* Device() { return EngineDevice(); }
RenderWorldState& World() { return gScene3D.world; }

// Returns null without a device, for an empty array or when creation fails, so a surface built
// before the device exists keeps its counts but has no buffer.
gfx::VertexBuffer* NewVertexBuffer(const MeshVertex* vertices, uint32_t count) {
    gfx::Device* device = Device();
    if (!device || count == 0) return nullptr;
    gfx::VertexBuffer* buffer = nullptr;
    const uint32_t bytes = count * uint32_t(sizeof(MeshVertex));
    if (gfx::Failed(device->CreateVertexBuffer(bytes, kUsageWriteOnly, kMeshVertexFormat, gfx::kPoolManaged, &buffer)))
        return nullptr;
    void* data = nullptr;
    if (gfx::Succeeded(buffer->Lock(0, bytes, &data, 0))) {
        std::memcpy(data, vertices, bytes);
        buffer->Unlock();
    }
    return buffer;
}

gfx::IndexBuffer* NewIndexBuffer(const uint16_t* indices, uint32_t count) {
    gfx::Device* device = Device();
    if (!device || count == 0) return nullptr;
    gfx::IndexBuffer* buffer = nullptr;
    // Two bytes per index because the buffer holds 16-bit indices; 36 indices take 72 bytes.
    const uint32_t bytes = count * 2;
    if (gfx::Failed(device->CreateIndexBuffer(bytes, kUsageWriteOnly, gfx::kFormatIndex16, gfx::kPoolManaged, &buffer)))
        return nullptr;
    void* data = nullptr;
    if (gfx::Succeeded(buffer->Lock(0, bytes, &data, 0))) {
        std::memcpy(data, indices, bytes);
        buffer->Unlock();
    }
    return buffer;
}

// Copies indexCount indices out of the device buffer; empty when there is no index buffer or the
// lock fails.
std::vector<uint16_t> ReadIndices(const Surface& s) {
    std::vector<uint16_t> out;
    void* data = nullptr;
    if (!s.indexBuffer || gfx::Failed(s.indexBuffer->Lock(0, 0, &data, gfx::kLockReadOnly))) return out;
    out.assign(static_cast<const uint16_t*>(data), static_cast<const uint16_t*>(data) + s.indexCount);
    s.indexBuffer->Unlock();
    return out;
}

void SetBoundingSphere(Surface& s, const std::vector<MeshVertex>& vertices) {
    BoundingSphere b = ComputeBoundingSphere(vertices.data(), vertices.size());
    std::memcpy(s.centre, b.centre, sizeof s.centre);
    s.radius = b.radius;
}

// The number of stages DrawSurface fills in one pass, capped at 2 because a surface holds two
// textures: a device reporting 8 gives 2, one reporting 1 gives 1, and a failed query or 0 gives
// 2.
uint32_t DeviceTextureStages() {
    gfx::Caps caps{};
    // The device is asked through the factory that made it; two stages when unknown.
    if (EngineFactory() && gfx::Succeeded(EngineFactory()->GetDeviceCaps(0, gfx::kDeviceHardware, &caps)) &&
        caps.maxSimultaneousTextures >= 1)
        return caps.maxSimultaneousTextures < 2 ? caps.maxSimultaneousTextures : 2;
    return 2;
}

// Expects a device and a stream-0 buffer, which DrawSurface checks before calling.
void Draw(const Surface& s) {
    gfx::Device* device = Device();
    device->SetStreamSource(0, s.vertexBuffers[0], 0, s.vertexStride);
    device->SetIndices(s.indexBuffer);
    // Tweening needs all three: the mode, a stream-1 buffer of targets and the declaration;
    // lacking any, the surface is drawn untweened from stream 0.
    if (s.tweenMode == 1 && s.vertexBuffers[1] && World().tweenDeclaration) {
        SetRenderStateCached(gfx::kRsVertexBlend, int32_t(gfx::kVertexBlendTweening));
        // The render state takes an integer, so the float's bits are passed unchanged rather than
        // a converted number.
        float factor = s.tweenFactor;
        int32_t bits;
        std::memcpy(&bits, &factor, 4);
        SetRenderStateCached(gfx::kRsTweenFactor, bits);
        device->SetVertexDeclaration(World().tweenDeclaration);
        device->SetStreamSource(1, s.vertexBuffers[1], 0, s.vertexStride);
        device->DrawIndexedPrimitive(s.primitiveType, 0, 0, s.vertexCount, 0, s.primitiveCount);
        // Puts back the fixed-function format, turns vertex blending off and unbinds stream 1 so
        // later plain draws do not read the tween stream.
        device->SetVertexDeclaration(nullptr);
        device->SetFVF(kMeshVertexFormat);
        SetRenderStateCached(gfx::kRsVertexBlend, int32_t(gfx::kVertexBlendDisable));
        device->SetStreamSource(1, nullptr, 0, 0);
        return;
    }
    device->DrawIndexedPrimitive(s.primitiveType, 0, 0, s.vertexCount, 0, s.primitiveCount);
}

// Mode 1 feeds the stage's camera-space normals through the environment matrix and keeps two
// transformed coordinates; any other mode switches the texture transform off. Either way the stage
// then multiplies its texture with the incoming colour.
void PlaceTexture(uint32_t stage, gfx::Texture* texture, uint32_t mode) {
    if (mode == 1) {
        Device()->SetTransform(gfx::kTransformTexture0 + stage, &World().environmentMatrix);
        SetTextureStageStateCached(stage, gfx::kTssTextureTransformFlags, int32_t(gfx::kTtffCount2));
        SetTextureStageStateCached(stage, gfx::kTssTexCoordIndex, int32_t(gfx::kTciCameraSpaceNormal | stage));
    } else {
        SetTextureStageStateCached(stage, gfx::kTssTextureTransformFlags, int32_t(gfx::kTtffDisable));
    }
    SetTextureStageStateCached(stage, gfx::kTssColorOp, int32_t(gfx::kTopModulate));
    Device()->SetTexture(stage, texture);
}

}  // namespace

gfx::Material WhiteMaterial() {
    gfx::Material m;
    m.diffuse = m.ambient = m.specular = gfx::ColourValue{1, 1, 1, 1};
    m.emissive = gfx::ColourValue{0, 0, 0, 0};
    m.power = 0;
    return m;
}

// Does nothing once the declaration exists or while there is no device, so a later build retries;
// if creation fails it stays null and Draw falls back to untweened drawing.
void EnsureTweenDeclaration() {
    if (World().tweenDeclaration || !Device()) return;
    // Offsets follow MeshVertex: position at 0, normal at 12, first texture set at 24; stream 1
    // supplies the target positions and normals as usage index 1.
    const gfx::VertexElement elements[] = {
        {0, 0, gfx::kDeclFloat3, 0, gfx::kDeclUsagePosition, 0},
        {0, 12, gfx::kDeclFloat3, 0, gfx::kDeclUsageNormal, 0},
        {0, 24, gfx::kDeclFloat2, 0, gfx::kDeclUsageTexCoord, 0},
        {1, 0, gfx::kDeclFloat3, 0, gfx::kDeclUsagePosition, 1},
        {1, 12, gfx::kDeclFloat3, 0, gfx::kDeclUsageNormal, 1},
        // The second texture set comes from stream 0 (offset 32): the device reads texture
        // coordinates from stream 0 only, and both streams carry the same sets.
        {0, 32, gfx::kDeclFloat2, 0, gfx::kDeclUsageTexCoord, 1},
        gfx::kDeclEnd,
    };
    Device()->CreateVertexDeclaration(elements, &World().tweenDeclaration);
}

// The surface starts with no textures and textureCount 0; geometry counts are kept even when the
// buffers below come back null.
Surface* BuildSurface(const SurfaceGeometry& g) {
    EnsureTweenDeclaration();
    auto* s = new Surface;
    s->material = WhiteMaterial();
    s->primitiveType = g.primitiveType;
    s->vertexCount = uint32_t(g.vertices.size());
    s->indexCount = uint32_t(g.indices.size());
    s->primitiveCount = g.primitiveCount;
    s->vertexBuffers[0] = NewVertexBuffer(g.vertices.data(), s->vertexCount);
    s->indexBuffer = NewIndexBuffer(g.indices.data(), s->indexCount);
    SetBoundingSphere(*s, g.vertices);
    return s;
}

// The member-wise copy also copies the buffer pointers; all three are replaced below so the copy
// never shares device buffers with its source, and each texture gains a cache use that
// DestroySurface gives back.
Surface* CopySurface(const Surface& source) {
    auto* s = new Surface(source);
    for (gfx::Texture* t : s->textures) AddCachedTextureUse(t);
    // Read from the source before anything is replaced; stream 1 receives the same stream-0
    // vertices, so the copy's tween targets equal its base shape.
    std::vector<MeshVertex> vertices = ReadSurfaceVertices(source);
    std::vector<uint16_t> indices = ReadIndices(source);
    s->vertexBuffers[0] = NewVertexBuffer(vertices.data(), uint32_t(vertices.size()));
    s->vertexBuffers[1] = NewVertexBuffer(vertices.data(), uint32_t(vertices.size()));
    s->indexBuffer = NewIndexBuffer(indices.data(), uint32_t(indices.size()));
    return s;
}

// A null pointer is ignored; textures go back through the cache, matching the uses added when the
// surface got them.
void DestroySurface(Surface* s) {
    if (!s) return;
    for (gfx::Texture*& t : s->textures) {
        ReleaseCachedTexture(t);
        t = nullptr;
    }
    for (gfx::VertexBuffer*& b : s->vertexBuffers) gfx::SafeRelease(b);
    gfx::SafeRelease(s->indexBuffer);
    delete s;
}

std::vector<MeshVertex> ReadSurfaceVertices(const Surface& s) {
    std::vector<MeshVertex> out;
    void* data = nullptr;
    if (!s.vertexBuffers[0] || gfx::Failed(s.vertexBuffers[0]->Lock(0, 0, &data, gfx::kLockReadOnly))) return out;
    out.assign(static_cast<const MeshVertex*>(data), static_cast<const MeshVertex*>(data) + s.vertexCount);
    s.vertexBuffers[0]->Unlock();
    return out;
}

void ScaleSurface(Surface& s, float x, float y, float z) {
    void* data = nullptr;
    // Locked for writing so the products reach the device; without a buffer or on a failed lock
    // nothing changes. Only stream 0 is scaled, e.g. (2, 1, 1) doubles every x.
    if (!s.vertexBuffers[0] || gfx::Failed(s.vertexBuffers[0]->Lock(0, 0, &data, 0))) return;
    auto* v = static_cast<MeshVertex*>(data);
    for (uint32_t i = 0; i < s.vertexCount; ++i) {
        v[i].x *= x;
        v[i].y *= y;
        v[i].z *= z;
    }
    // Copied before Unlock, after which the locked pointer may no longer be used; the sphere is
    // then recomputed from the scaled positions.
    std::vector<MeshVertex> vertices(v, v + s.vertexCount);
    s.vertexBuffers[0]->Unlock();
    SetBoundingSphere(s, vertices);
}

void DrawSurface(const Surface& s) {
    // A negative depth marks the surface as culled by the last scene pass.
    if (s.depth < 0) return;
    // The scene is begun before the device and buffer check, so a surface without buffers still
    // opens it.
    BeginScene();
    gfx::Device* device = Device();
    if (!device || !s.vertexBuffers[0] || !s.indexBuffer) return;
    SetRenderStateCached(gfx::kRsZEnable, World().depthTest);
    SetRenderStateCached(gfx::kRsLighting, World().surfaceLighting);
    device->SetMaterial(&s.material);
    device->SetFVF(kMeshVertexFormat);
    // Both stages are reset first so states from the previous surface do not carry over:
    // coordinates from their own set, colour off, no texture, alpha modulated.
    for (uint32_t stage = 0; stage < 2; ++stage) {
        SetTextureStageStateCached(stage, gfx::kTssTexCoordIndex, int32_t(stage));
        SetTextureStageStateCached(stage, gfx::kTssColorOp, int32_t(gfx::kTopDisable));
        device->SetTexture(stage, nullptr);
        SetTextureStageStateCached(stage, gfx::kTssAlphaOp, int32_t(gfx::kTopModulate));
    }
    const uint32_t stages = DeviceTextureStages();
    uint32_t placed = 0;
    for (uint32_t stage = 0; stage < stages && placed < s.textureCount; ++stage, ++placed) {
        // An empty slot passes the incoming colour through unchanged with alpha off.
        if (!s.textures[stage]) {
            SetTextureStageStateCached(stage, gfx::kTssColorOp, int32_t(gfx::kTopSelectArg2));
            SetTextureStageStateCached(stage, gfx::kTssAlphaOp, int32_t(gfx::kTopDisable));
            device->SetTexture(stage, nullptr);
            continue;
        }
        PlaceTexture(stage, s.textures[stage], s.textureModes[stage]);
    }
    Draw(s);
    // Textures the device has no stage for: one more pass each, multiplied into the
    // picture already drawn.
    bool blended = false;
    // Runs only on a device with fewer than two stages: with one stage and textures in both slots,
    // slot 0 is drawn first, then slot 1 is placed in stage 0 and blended as source times
    // destination colour.
    for (uint32_t stage = stages; stage < 2; ++stage) {
        if (!s.textures[stage]) continue;
        SetBlendFactors(int32_t(gfx::kBlendDestColor), int32_t(gfx::kBlendZero));
        blended = true;
        PlaceTexture(0, s.textures[stage], s.textureModes[stage]);
        Draw(s);
    }
    // Blending returns to source alpha over inverse source alpha only when an extra pass changed
    // it.
    if (blended) SetBlendFactors(int32_t(gfx::kBlendSrcAlpha), int32_t(gfx::kBlendInvSrcAlpha));
    // Leaves stage 0 modulating and stage 1 off and unbound for whatever is drawn next.
    SetTextureStageStateCached(0, gfx::kTssColorOp, int32_t(gfx::kTopModulate));
    SetTextureStageStateCached(0, gfx::kTssAlphaOp, int32_t(gfx::kTopModulate));
    SetTextureStageStateCached(1, gfx::kTssColorOp, int32_t(gfx::kTopDisable));
    device->SetTexture(1, nullptr);
}
