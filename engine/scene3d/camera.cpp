#include "engine/scene3d/camera.h"

#include "engine/frame/engine_state.h"

const Frustum* CurrentCameraFrustum() {
    const RenderWorldState& w = gEngine.scene3d.world;
    return w.currentCamera >= 0 ? &w.currentFrustum : nullptr;
}
