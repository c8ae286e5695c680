/*
 * Builds terrains from height maps or flat fields, keeps them by handle in the scene record, and
 * draws the patches inside the camera's frustum. Register is the common end of LoadTerrain and
 * CreateFlatTerrain. It builds the node tree from the heights and optional light map, uploads each
 * leaf's vertices plus one shared strip index buffer, and stores the terrain. DrawTerrain binds
 * the colour texture to stage 0 and the detail texture to stage 1, then draws each visible leaf
 * through the shared indices. Height queries and segment tests read the same heights and tree.
 */
#include "engine/scene3d/terrain_internal.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/graphics/graphics_internal.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "engine/scene3d/camera_internal.h"
#include "engine/scene3d/scene3d_state.h"
#include "engine/scene3d/terrain_map.h"
#include "engine/scene3d/terrain_record.h"
#include "platform/gfxutil/matrix.h"
#include "platform/gfxutil/texture_util.h"
#include "platform/os/files.h"
#include "platform/os/last_error.h"

namespace {

constexpr uint32_t kUsageWriteOnly = 0x8;

RenderWorldState& World() { return gScene3D.world; }
gfx::Device* Device() { return EngineDevice(); }

// Calls f on every leaf under node, descending depth first through its children.
template <typename F>
void ForEachLeaf(TerrainNode& node, F&& f) {
    if (node.IsLeaf()) {
        f(node);
        return;
    }
    for (auto& child : node.children) ForEachLeaf(*child, f);
}

void ReleaseBuffers(TerrainNode& node) {
    ForEachLeaf(node, [](TerrainNode& leaf) { gfx::SafeRelease(leaf.vertexBuffer); });
}

// Puts every patch and the shared strip on the device.
void UploadTerrain(Terrain& t) {
    // Without a device nothing is uploaded and the index buffer stays null, which makes
    // DrawTerrain skip the terrain. The strip indices are the same for every patch, so one index
    // buffer serves all leaves.
    gfx::Device* device = Device();
    if (!device) return;
    const auto& strip = PatchStripIndices();
    const uint32_t indexBytes = uint32_t(strip.size() * sizeof(uint16_t));
    void* data = nullptr;
    if (gfx::Succeeded(device->CreateIndexBuffer(indexBytes, kUsageWriteOnly, gfx::kFormatIndex16, gfx::kPoolManaged,
                                                 &t.indexBuffer)) &&
        gfx::Succeeded(t.indexBuffer->Lock(0, indexBytes, &data, 0))) {
        std::memcpy(data, strip.data(), indexBytes);
        t.indexBuffer->Unlock();
    }
    ForEachLeaf(t.root, [&](TerrainNode& leaf) {
        const uint32_t bytes = uint32_t(leaf.vertices.size() * sizeof(ColouredVertex));
        // A leaf whose vertex buffer cannot be created keeps a null one and is skipped when drawn.
        if (gfx::Failed(device->CreateVertexBuffer(bytes, kUsageWriteOnly, kTerrainVertexFormat, gfx::kPoolManaged,
                                                   &leaf.vertexBuffer)))
            return;
        void* vertices = nullptr;
        if (gfx::Succeeded(leaf.vertexBuffer->Lock(0, bytes, &vertices, 0))) {
            std::memcpy(vertices, leaf.vertices.data(), bytes);
            leaf.vertexBuffer->Unlock();
        }
    });
}

int32_t Register(std::unique_ptr<Terrain> t, const uint8_t* lightMap, float heightExtent) {
    TerrainField field;
    field.cellSize = t->cellSize;
    field.heights = t->heights.data();
    field.lightMap = lightMap;
    // The tree must exist before the upload, since the leaves' vertices come from it; the root's
    // half extent is kTerrainHalf cells. The terrain starts at the identity matrix and the
    // registry's handle is returned.
    BuildTerrainNode(t->root, field, 0, 0, float(kTerrainHalf) * t->cellSize, heightExtent);
    t->matrix = gfxutil::MatrixIdentity();
    UploadTerrain(*t);
    return World().terrains.Add(std::move(t));
}

Terrain* Find(int32_t handle) { return World().terrains.Find(handle); }

// Finds the file, reads it whole and decodes it in the engine's texture format; returns null with
// a warning when there is no device, no such file, or decoding fails.
gfx::Texture* LoadTerrainTexture(const String& file) {
    gfx::Device* device = Device();
    std::string path = os::FindExistingPath(file.Text());
    std::vector<uint8_t> bytes;
    gfx::Texture* texture = nullptr;
    if (device && !path.empty() && os::ReadWholeFile(path, bytes))
        gfxutil::CreateTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), gfxutil::kDefault,
                                                 gfxutil::kDefault, gfxutil::kDefault, 0, EngineTextureFormat(),
                                                 gfx::kPoolManaged, gfxutil::kFilterDefault, gfxutil::kFilterDefault, 0,
                                                 nullptr, &texture);
    if (!texture) os::Warn("cannot load terrain texture \"%s\"", file.Text());
    return texture;
}

}  // namespace

Terrain::~Terrain() {
    ReleaseBuffers(root);
    gfx::SafeRelease(indexBuffer);
    gfx::SafeRelease(colourTexture);
    gfx::SafeRelease(detailTexture);
}

int32_t LoadTerrain(const String& heightFile, const String& lightFile, float scale, float heightScale) {
    auto t = std::make_unique<Terrain>();
    // Each sample spans scale / 256, e.g. scale 100 gives cells of 0.390625.
    t->cellSize = scale / 256.0f;
    // The negated comparison also rejects NaN, and isfinite rejects an infinite cell; zero or
    // negative scales fail here too.
    if (!(t->cellSize > 0) || !std::isfinite(t->cellSize)) {
        os::Warn("terrain scale %g is not a positive size", double(scale));
        return 0;
    }
    std::vector<uint8_t> samples;
    std::string why;
    if (!ReadTerrainMap(heightFile.Text(), kTerrainSize, samples, &why)) {
        os::Warn("height map \"%s\": %s", heightFile.Text(), why.c_str());
        return 0;
    }
    t->heights.resize(samples.size());
    // Each byte sample becomes a height: with heightScale 0.5, samples 0 to 255 give 0 to 127.5.
    for (size_t i = 0; i < samples.size(); ++i) t->heights[i] = heightScale * float(samples[i]);
    std::vector<uint8_t> light;
    // The name "white" skips the read; a failed read empties the map so null is passed and the
    // terrain is built without one.
    if (lightFile != "white" && !ReadTerrainMap(lightFile.Text(), kLightMapSize, light, &why)) {
        os::Warn("light map \"%s\": %s; the terrain is drawn unlit", lightFile.Text(), why.c_str());
        light.clear();
    }
    // heightScale * 512 goes to the tree as its height extent, e.g. 256 for heightScale 0.5.
    return Register(std::move(t), light.empty() ? nullptr : light.data(), heightScale * 512.0f);
}

int32_t CreateFlatTerrain(float scale, float) {
    auto t = std::make_unique<Terrain>();
    t->cellSize = scale / 256.0f;
    if (!(t->cellSize > 0) || !std::isfinite(t->cellSize)) return 0;
    // Every sample is zero, no light map is given, and the height extent is fixed at 512.
    t->heights.assign(size_t(kTerrainSize) * kTerrainSize, 0.0f);
    return Register(std::move(t), nullptr, 512.0f);
}

int32_t SetTerrainTextures(int32_t handle, const String& colourFile, const String& detailFile) {
    Terrain* t = Find(handle);
    if (!t) return 0;
    // The old textures go before loading, so a failed load leaves that slot empty rather than
    // keeping the previous texture. The result reports only the detail texture; a missing colour
    // texture can still return 1.
    gfx::SafeRelease(t->colourTexture);
    gfx::SafeRelease(t->detailTexture);
    t->colourTexture = LoadTerrainTexture(colourFile);
    t->detailTexture = LoadTerrainTexture(detailFile);
    return t->detailTexture ? 1 : 0;
}

void DrawTerrain(int32_t handle) {
    // Cleared first so a call that draws nothing reports 0 patches.
    World().terrainPatchesDrawn = 0;
    Terrain* t = Find(handle);
    // The scene is begun before the checks below, even for an unknown handle.
    BeginScene();
    gfx::Device* device = Device();
    if (!t || !device || !t->indexBuffer) return;
    device->SetTransform(gfx::kTransformWorld, &t->matrix);
    // Lighting is off because the patch vertices carry their own colour; stage 0 multiplies the
    // colour texture by it, and stage 1 multiplies the detail texture, read through coordinate set
    // 1, into that result.
    SetRenderStateCached(gfx::kRsLighting, 0);
    SetTextureStageStateCached(0, gfx::kTssTexCoordIndex, 0);
    SetTextureStageStateCached(0, gfx::kTssTextureTransformFlags, int32_t(gfx::kTtffDisable));
    SetTextureStageStateCached(0, gfx::kTssColorArg1, int32_t(gfx::kTaTexture));
    SetTextureStageStateCached(0, gfx::kTssColorArg2, int32_t(gfx::kTaDiffuse));
    SetTextureStageStateCached(0, gfx::kTssColorOp, int32_t(gfx::kTopModulate));
    device->SetTexture(0, t->colourTexture);
    SetTextureStageStateCached(1, gfx::kTssTexCoordIndex, 1);
    SetTextureStageStateCached(1, gfx::kTssTextureTransformFlags, int32_t(gfx::kTtffDisable));
    SetTextureStageStateCached(1, gfx::kTssColorArg1, int32_t(gfx::kTaTexture));
    SetTextureStageStateCached(1, gfx::kTssColorArg2, int32_t(gfx::kTaCurrent));
    SetTextureStageStateCached(1, gfx::kTssColorOp, int32_t(gfx::kTopModulate));
    device->SetTexture(1, t->detailTexture);
    device->SetFVF(kTerrainVertexFormat);
    device->SetIndices(t->indexBuffer);
    int32_t drawn = 0;
    // Only leaves inside the current camera's frustum are visited; each is drawn as one strip
    // through the shared indices.
    VisitVisibleLeaves(t->root, CurrentCameraFrustum(), [&](const TerrainNode& leaf) {
        if (!leaf.vertexBuffer) return;
        device->SetStreamSource(0, leaf.vertexBuffer, 0, sizeof(ColouredVertex));
        device->DrawIndexedPrimitive(gfx::kTriangleStrip, 0, 0, leaf.vertexCount, 0, leaf.primitiveCount);
        ++drawn;
    });
    World().terrainPatchesDrawn = drawn;
    // Stage 1 is turned off and lighting back on so later mesh draws do not inherit them; stage 0
    // is left as set here.
    device->SetTexture(1, nullptr);
    SetTextureStageStateCached(1, gfx::kTssColorOp, int32_t(gfx::kTopDisable));
    SetRenderStateCached(gfx::kRsLighting, 1);
}

// Reads the heights directly, without the light map; an unknown handle gives 0.
float GetTerrainHeight(int32_t handle, float x, float z) {
    Terrain* t = Find(handle);
    if (!t) return 0;
    TerrainField field;
    field.cellSize = t->cellSize;
    field.heights = t->heights.data();
    return TerrainFieldHeight(field, x, z);
}

bool TerrainSegmentHit(int32_t handle, const float* from, const float* to) {
    Terrain* t = Find(handle);
    // False for an unknown handle or a null endpoint; otherwise the node tree is tested.
    if (!t || !from || !to) return false;
    return SegmentHitsTerrainNode(t->root, from, to);
}

void FreeTerrain(int32_t handle) { World().terrains.Free(handle); }

void FreeAllTerrains() { World().terrains.Clear(); }

// The patch count from the latest DrawTerrain call.
int32_t LastTerrainPatchCount() { return World().terrainPatchesDrawn; }
