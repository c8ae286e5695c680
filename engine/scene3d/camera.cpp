/*
 * Keeps the scene's camera list and current-camera index consistent as cameras come and go, and
 * turns a camera's axes or pointing target into its view matrix, its world matrix, the device
 * transforms and its culling frustum. CreateCamera registers the entity and appends its handle;
 * the destructor erases it and shifts the current index; ChooseCamera walks the list in order,
 * updates the first visible camera and makes it current. The current index lives in the shared
 * world state and is always read back through CameraAt, which rejects indices out of range and
 * handles that no longer name a camera.
 */
#include "engine/scene3d/camera_internal.h"

#include <algorithm>

#include "engine/graphics/graphics_internal.h"
#include "engine/scene3d/entity_registry.h"
#include "engine/scene3d/mesh_internal.h"
#include "engine/scene3d/render_switches_internal.h"
#include "engine/scene3d/scene3d_state.h"
#include "platform/gfxutil/matrix.h"

namespace {

RenderWorldState& World() { return gScene3D.world; }

// Null for an index outside the list (including the -1 of "no camera"), for a handle with no
// entity, or for an entity of another kind.
Camera* CameraAt(int32_t listIndex) {
    const auto& list = World().cameras;
    if (listIndex < 0 || size_t(listIndex) >= list.size()) return nullptr;
    Entity* e = FindEntity(list[size_t(listIndex)]);
    return e && e->kind == kEntityCamera ? static_cast<Camera*>(e) : nullptr;
}

// A matrix the library cannot invert gives identity rather than leaving `out` unset.
gfx::Matrix Inverse(const gfx::Matrix& m) {
    gfx::Matrix out;
    if (!gfxutil::MatrixInverse(&out, nullptr, m)) return gfxutil::MatrixIdentity();
    return out;
}

}  // namespace

Camera::Camera() : Entity(kEntityCamera) { radius = 1.0f; }

// Only a listed camera changes the list. Example: cameras [a, b, c] with current 2 (c); destroying
// b at index 1 leaves [a, c] and current becomes 1, still c.
Camera::~Camera() {
    auto& list = World().cameras;
    auto it = std::find(list.begin(), list.end(), handle);
    if (it == list.end()) return;
    const int32_t index = int32_t(it - list.begin());
    list.erase(it);
    // The current camera keeps pointing at the same camera, or at none once it is gone.
    int32_t& current = World().currentCamera;
    if (current == index)
        current = -1;
    else if (current > index)
        --current;
}

gfx::Vector3 Camera::GetAxisX() const { return {world.m[0][0], world.m[0][1], world.m[0][2]}; }

void Camera::Update() {
    if (pointPending) {
        // With equal x and z the look direction lies along y, so a y-up vector would be parallel
        // to it and the look-at basis would degenerate; z is used as up instead.
        const bool straightUpOrDown = position.x == target.x && position.z == target.z;
        const gfx::Vector3 up = straightUpOrDown ? gfx::Vector3{0, 0, 1} : gfx::Vector3{0, 1, 0};
        matrix = gfxutil::MatrixLookAtLH(position, target, up);
        // The look-at matrix holds the axes in its columns, so they are read back down the columns
        // to keep the axis fields matching the pointed view for later moves and turns.
        axisX = {matrix.m[0][0], matrix.m[1][0], matrix.m[2][0]};
        axisY = {matrix.m[0][1], matrix.m[1][1], matrix.m[2][1]};
        axisZ = {matrix.m[0][2], matrix.m[1][2], matrix.m[2][2]};
        pointPending = 0;
    } else {
        // The parent is ignored: a camera's view comes from its own axes and position.
        axisZ = gfxutil::Vec3Normalize(axisZ);
        // Same order as the entity update: forward kept, right rebuilt as up x forward, then up as
        // forward x right.
        axisX = gfxutil::Vec3Normalize(gfxutil::Vec3Cross(axisY, axisZ));
        axisY = gfxutil::Vec3Normalize(gfxutil::Vec3Cross(axisZ, axisX));
        const gfx::Vector3 axes[3] = {axisX, axisY, axisZ};
        auto component = [](const gfx::Vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
        // The axes go in as columns, and row 3 is minus the position dotted with each axis, the
        // inverse of a rigid placement. Example: identity axes at (0, 0, -5) give row 3 = (0, 0,
        // 5).
        for (int r = 0; r < 3; ++r) {
            for (int j = 0; j < 3; ++j) matrix.m[r][j] = component(axes[j], r);
            matrix.m[r][3] = 0;
        }
        for (int j = 0; j < 3; ++j) matrix.m[3][j] = -gfxutil::Vec3Dot(position, axes[j]);
        matrix.m[3][3] = 1;
    }
    world = Inverse(matrix);
    // The frustum is cut from the same projection the device draws with, after a pointing
    // as after any other update, so culling is never a frame behind the view.
    const gfx::Matrix projection = SceneProjection();
    // Without a device only the transforms are skipped; the frustum is still cut.
    if (gfx::Device* device = EngineDevice()) {
        device->SetTransform(gfx::kTransformView, &matrix);
        device->SetTransform(gfx::kTransformProjection, &projection);
    }
    frustum = FrustumFromMatrices(matrix, projection);
}

void Camera::VisibilityChanged() { ChooseCamera(); }

int32_t CreateCamera() {
    int32_t handle = AddEntity(std::make_unique<Camera>(), "", 0);
    // A zero handle is never listed, so the list holds only registered cameras.
    if (handle) World().cameras.push_back(handle);
    return handle;
}

Camera* CurrentCamera() { return CameraAt(World().currentCamera); }

const Frustum* CurrentCameraFrustum() {
    const Camera* c = CurrentCamera();
    return c ? &c->frustum : nullptr;
}

// Stops at the first visible camera in creation order, so later visible cameras are never looked
// through; the sky follows that camera's position.
void ChooseCamera() {
    const auto& list = World().cameras;
    for (size_t i = 0; i < list.size(); ++i) {
        Camera* c = CameraAt(int32_t(i));
        if (!c || !c->visible) continue;
        c->Update();
        World().currentCamera = int32_t(i);
        if (c->sky) c->skyPosition = c->position;
        return;
    }
}
