/*
 * Runs the per-frame 3D scene pass and the draws that depend on it. RenderWorld clears the alpha
 * list, picks the camera, updates the lights and culls every registered mesh against the camera
 * frustum, storing visibility and depth on meshes and surfaces. DrawEntity draws opaque surfaces
 * at once and queues surfaces with alpha textures, farthest first, for DrawAlphaSurfaces.
 * RenderWorld must come first each frame because it empties that list.
 */
#include "engine/scene3d/render_world.h"

#include "engine/graphics/graphics_internal.h"
#include "engine/graphics/image_internal.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "engine/scene3d/alpha_list.h"
#include "engine/scene3d/camera_internal.h"
#include "engine/scene3d/entity_registry.h"
#include "engine/scene3d/lights_internal.h"
#include "engine/scene3d/mesh_internal.h"
#include "engine/scene3d/scene3d_state.h"
#include "engine/scene3d/terrain_quadtree.h"

namespace {

RenderWorldState& World() { return gScene3D.world; }

// Culls a mesh against the frustum (everything counts as in view without a camera), then
// rebuilds its matrix.
void CullMesh(Mesh& mesh, const Frustum* frustum) {
    // The position is the translation row of the matrix as last built; the Update call at the end
    // rebuilds the matrix for drawing.
    const float x = mesh.matrix.m[3][0], y = mesh.matrix.m[3][1], z = mesh.matrix.m[3][2];
    mesh.depth = frustum ? SphereInFrustum(*frustum, x, y, z, mesh.radius) : 0.0f;
    // SphereInFrustum returns 0 only for a sphere outside, so a non-zero depth means the mesh is
    // in view.
    mesh.inView = frustum ? (mesh.depth != 0 ? 1 : 0) : 1;
    if (mesh.inView && frustum) {
        // The centre is offset in model space: rotation and scale are not applied to it.
        for (Surface* s : mesh.surfaces)
            s->depth = SphereInFrustum(*frustum, x + s->centre[0], y + s->centre[1], z + s->centre[2], s->radius);
    }
    mesh.Update();
}

void DrawMesh(Mesh& mesh, int32_t alphaNow) {
    SetTextureFilter(2);
    if (!mesh.visible) return;
    // Motion is recorded for every visible mesh, including meshes culled out of view.
    mesh.RecordMotion();
    if (!mesh.inView) return;
    gfx::Device* device = EngineDevice();
    if (!device) return;
    device->SetFVF(kMeshVertexFormat);
    device->SetTransform(gfx::kTransformWorld, &mesh.matrix);
    for (const Surface* s : mesh.surfaces) {
        // With alphaNow zero, a surface with an alpha texture is queued with a copy of the mesh's
        // world matrix for DrawAlphaSurfaces; otherwise it is drawn now.
        if (!alphaNow && s->hasAlpha) {
            InsertAlphaNode(World().alphaList, AlphaNode{s, mesh.matrix});
            continue;
        }
        DrawSurface(*s);
    }
}

}  // namespace

void InsertAlphaNode(std::vector<AlphaNode>& list, const AlphaNode& node) {
    const float depth = node.surface->depth;
    // The list falls in depth, farthest first, so drawing it in order goes back to front: depths
    // 9, 5, 2 plus a new 4 give 9, 5, 4, 2.
    if (list.empty() || depth > list.front().surface->depth) {
        list.insert(list.begin(), node);
        return;
    }
    auto it = list.begin() + 1;
    while (it != list.end() && it->surface->depth > depth) ++it;
    list.insert(it, node);
}

void RenderWorld() {
    World().alphaList.clear();
    ChooseCamera();
    UpdateLights();
    const Frustum* frustum = CurrentCameraFrustum();
    gScene3D.entities.slots.ForEach([frustum](int32_t, Entity& e) {
        if (e.kind == kEntityMesh) CullMesh(static_cast<Mesh&>(e), frustum);
    });
}

void DrawEntity(int32_t handle, int32_t alphaNow) {
    if (Mesh* mesh = FindMesh(handle)) DrawMesh(*mesh, alphaNow);
}

void DrawAlphaSurfaces() {
    gfx::Device* device = EngineDevice();
    if (!device) return;
    device->SetFVF(kMeshVertexFormat);
    for (const AlphaNode& node : World().alphaList) {
        // Each node carries its own world matrix because nodes from different meshes are
        // interleaved by depth.
        device->SetTransform(gfx::kTransformWorld, &node.world);
        DrawSurface(*node.surface);
    }
}

void DrawSky() {
    Camera* camera = CurrentCamera();
    if (!camera || !camera->sky) return;
    Mesh& sky = *camera->sky;
    sky.SetPosition(camera->skyPosition.x, camera->skyPosition.y, camera->skyPosition.z);
    sky.Update();
    RenderWorldState& w = World();
    // The sky lies behind everything and is not lit; the caller's depth-test choice is
    // put back afterwards.
    const int32_t depthTest = w.depthTest;
    w.depthTest = 0;
    w.surfaceLighting = 0;
    // The sky is not in the registry, so RenderWorld never culls it; here it is forced into view
    // and its surface depths are zeroed.
    sky.inView = 1;
    for (Surface* s : sky.surfaces) s->depth = 0;
    DrawMesh(sky, 0);
    w.surfaceLighting = 1;
    w.depthTest = depthTest;
    // The device states are restored along with the world flags.
    SetRenderStateCached(gfx::kRsLighting, 1);
    SetRenderStateCached(gfx::kRsZEnable, depthTest);
}

void SetSkySphere(const String& textureFile, int32_t segments) {
    Camera* camera = CurrentCamera();
    if (!camera) return;
    // Assigning the new sphere destroys any previous sky mesh.
    camera->sky = MakeSphereMesh(segments);
    // Turned inside out so its faces are seen from within.
    ScaleMeshOf(*camera->sky, 2, 2, -2);
    // ScaleMeshOf has refitted the radius to about 2; the texture goes on stage 0 in plain mode.
    SetMeshTexture(*camera->sky, textureFile, 0, 0);
    camera->skyPosition = camera->position;
}

bool IsSphereInView(float x, float y, float z, float radius) {
    const Frustum* frustum = CurrentCameraFrustum();
    // Without a camera this is false; a positive depth means the sphere is inside or crossing.
    return frustum && SphereInFrustum(*frustum, x, y, z, radius) > 0;
}

void DrawBillboard(float x, float y, float z, float size, uint32_t colour, uint32_t image, int32_t frame) {
    Camera* camera = CurrentCamera();
    BeginScene();
    gfx::Device* device = EngineDevice();
    if (!camera || !device) return;
    // The camera's world matrix supplies the orientation, so the quad faces the camera; only the
    // translation is replaced.
    gfx::Matrix world = camera->world;
    world.m[3][0] = x;
    world.m[3][1] = y;
    world.m[3][2] = z;
    // The quad spans -size to size, giving a side of 2 * size, with its vertices in strip order.
    const ColouredVertex quad[4] = {
        {-size, -size, 0, colour, 0, 1, 0, 1},
        {-size, size, 0, colour, 0, 0, 0, 0},
        {size, -size, 0, colour, 1, 1, 1, 1},
        {size, size, 0, colour, 1, 0, 1, 0},
    };
    device->SetTransform(gfx::kTransformWorld, &world);
    SetRenderStateCached(gfx::kRsLighting, 0);
    const ImageRecord* record = FindImage(image);
    device->SetTexture(0, record ? FrameTexture(record, frame) : nullptr);
    SetTextureStageStateCached(0, gfx::kTssTexCoordIndex, 0);
    SetTextureStageStateCached(0, gfx::kTssTextureTransformFlags, int32_t(gfx::kTtffDisable));
    SetTextureStageStateCached(0, gfx::kTssColorOp, int32_t(gfx::kTopModulate));
    SetTextureStageStateCached(0, gfx::kTssAlphaOp, int32_t(gfx::kTopModulate));
    SetTextureStageStateCached(1, gfx::kTssColorOp, int32_t(gfx::kTopDisable));
    device->SetTexture(1, nullptr);
    device->SetFVF(kTerrainVertexFormat);
    device->DrawPrimitiveUP(gfx::kTriangleStrip, 2, quad, sizeof(ColouredVertex));
    SetRenderStateCached(gfx::kRsLighting, 1);
}
