// The scene's side of engine start-up, shutdown and device loss: lights, cameras and the
// alpha list cleared with the default states, and the view put back after a reset.
#include "engine/graphics/graphics_internal.h"
#include "engine/graphics/render_states.h"
#include "engine/scene3d/camera_internal.h"
#include "engine/scene3d/lights_internal.h"
#include "engine/scene3d/render_switches_internal.h"
#include "engine/scene3d/scene3d_state.h"
#include "engine/scene3d/scene_lifecycle.h"
#include "engine/scene3d/terrain_internal.h"
#include "engine/scene3d/texture_cache.h"

void ResetScene3D() {
    RenderWorldState& w = gScene3D.world;
    for (int32_t& slot : w.lightSlots) slot = 0;
    w.lightCount = 0;
    w.cameras.clear();
    w.currentCamera = -1;
    w.alphaList.clear();
}

// The view, projection and lights live in the entities and the scene record, so nothing
// needs keeping while the device is away.
void SaveCameraTransforms() {}

void RestoreCameraTransforms() {
    gfx::Device* device = EngineDevice();
    if (!device) return;
    const gfx::Matrix projection = SceneProjection();
    device->SetTransform(gfx::kTransformProjection, &projection);
    if (const Camera* camera = CurrentCamera()) device->SetTransform(gfx::kTransformView, &camera->matrix);
    UpdateLights();
}

void FreeRenderWorld() {
    RenderWorldState& w = gScene3D.world;
    FreeAllTerrains();
    ClearTextureCache();
    gfx::SafeRelease(w.tweenDeclaration);
    w.alphaList.clear();
    w.projectionSet = false;
    w.depthTest = 1;
    w.textures.texturePath = "";
    // The 3D start states would be undone if this ran at a mode change; at shutdown the
    // device goes back to the module's defaults.
    SetDefaultSamplerStates();
    SetDefaultTextureStageStates();
    SetDefaultRenderStates();
}
