/*
 * Handle-based entry points for every entity kind: each looks the handle up and either forwards to
 * an Entity virtual or reads fields, doing nothing or returning 0 on a miss. Angle readers derive
 * pitch, yaw and roll from the world matrix, so they reflect the last update. Collision tests
 * compare local positions against radii. ProjectPoint uses whatever viewport and transforms the
 * device currently holds.
 */
#include "engine/scene3d/entity_functions.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/graphics_state.h"
#include "engine/scene3d/entity_registry.h"
#include "platform/gfxutil/matrix.h"

namespace {

// Shifts negative atan2 results into the range 0 to 2 pi.
constexpr float kTwoPi = 6.2831853f;

float Distance(const gfx::Vector3& a, float x, float y, float z) {
    float dx = a.x - x, dy = a.y - y, dz = a.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A null out pointer is ignored.
void Put(Vector3* out, const gfx::Vector3& v) {
    if (out) *out = {v.x, v.y, v.z};
}

// A screen coordinate as an integer, truncated; values no integer holds give 0.
int32_t Truncate(float v) {
    // 2147483520 is the largest float below 2^31, so anything under it fits an int32; NaN fails
    // the comparison and also gives 0.
    if (!(std::fabs(v) < 2147483520.0f)) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

void FreeEntity(int32_t handle) { RemoveEntity(handle); }

void ShowEntity(int32_t handle) {
    if (Entity* e = FindEntity(handle)) {
        e->visible = 1;
        e->VisibilityChanged();
    }
}

void HideEntity(int32_t handle) {
    if (Entity* e = FindEntity(handle)) {
        e->visible = 0;
        e->VisibilityChanged();
    }
}

void SetEntityPosition(int32_t handle, float x, float y, float z) {
    if (Entity* e = FindEntity(handle)) e->SetPosition(x, y, z);
}

void TranslateEntity(int32_t handle, float x, float y, float z) {
    if (Entity* e = FindEntity(handle)) e->Translate(x, y, z);
}

void MoveEntity(int32_t handle, float x, float y, float z) {
    if (Entity* e = FindEntity(handle)) e->Move(x, y, z);
}

void TurnEntity(int32_t handle, float pitch, float yaw, float roll, int32_t) {
    if (Entity* e = FindEntity(handle)) e->Turn(pitch, yaw, roll);
}

void TurnEntityGlobal(int32_t handle, float pitch, float yaw, float roll, int32_t) {
    if (Entity* e = FindEntity(handle)) e->TurnGlobal(pitch, yaw, roll);
}

// Only records the point; the turn happens at the entity's next update.
void PointEntity(int32_t handle, float x, float y, float z) {
    if (Entity* e = FindEntity(handle)) {
        e->target = {x, y, z};
        e->pointPending = 1;
    }
}

// The global value is the matrix's translation row, which includes the parent only after the last
// update; SetPosition writes both values at once.
float GetEntityX(int32_t handle, int32_t global) {
    Entity* e = FindEntity(handle);
    return !e ? 0.0f : (global ? e->matrix.m[3][0] : e->position.x);
}

float GetEntityY(int32_t handle, int32_t global) {
    Entity* e = FindEntity(handle);
    return !e ? 0.0f : (global ? e->matrix.m[3][1] : e->position.y);
}

float GetEntityZ(int32_t handle, int32_t global) {
    Entity* e = FindEntity(handle);
    return !e ? 0.0f : (global ? e->matrix.m[3][2] : e->position.z);
}

void GetEntityPosition(int32_t handle, Vector3* out, int32_t global) {
    Put(out, {GetEntityX(handle, global), GetEntityY(handle, global), GetEntityZ(handle, global)});
}

// Reads the forward axis's y. Example: forward (0, 1, 0) gives m[2][1] = 1 and a pitch of -pi/2.
float GetEntityPitch(int32_t handle) {
    Entity* e = FindEntity(handle);
    if (!e) return 0.0f;
    // Held inside asin's domain: rounding can push a unit matrix element past 1.
    return -std::asin(std::clamp(e->matrix.m[2][1], -1.0f, 1.0f));
}

float GetEntityYaw(int32_t handle) {
    Entity* e = FindEntity(handle);
    if (!e) return 0.0f;
    // Reads the forward axis's x and z; straight up or down gives 0 instead of atan2(0, 0).
    // Example: forward (-1, 0, 0) gives -pi/2, returned as 3 pi/2.
    float a = e->matrix.m[2][0], b = e->matrix.m[2][2];
    if (a == 0.0f && b == 0.0f) return 0.0f;
    float yaw = std::atan2(a, b);
    return yaw < 0.0f ? yaw + kTwoPi : yaw;
}

float GetEntityRoll(int32_t handle) {
    Entity* e = FindEntity(handle);
    if (!e) return 0.0f;
    // From the y components of the right and up axes; identity gives atan2(0, 1) = 0.
    float roll = std::atan2(e->matrix.m[0][1], e->matrix.m[1][1]);
    return roll < 0.0f ? roll + kTwoPi : roll;
}

// Goes through the virtual, so for a camera this is row 0 of its world matrix, not of its view
// matrix.
void GetEntityAxisX(int32_t handle, Vector3* out) {
    if (Entity* e = FindEntity(handle)) Put(out, e->GetAxisX());
}

void GetEntityAxisY(int32_t handle, Vector3* out) {
    if (Entity* e = FindEntity(handle)) Put(out, e->GetAxisY());
}

void GetEntityAxisZ(int32_t handle, Vector3* out) {
    if (Entity* e = FindEntity(handle)) Put(out, e->GetAxisZ());
}

void GetEntityMatrix(int32_t handle, float out[16]) {
    Entity* e = FindEntity(handle);
    if (!e || !out) return;
    // Element i is row i / 4, column i % 4, so out[12] to out[14] are the translation.
    for (int i = 0; i < 16; ++i) out[i] = e->matrix.m[i / 4][i % 4];
}

void SetEntityMatrix(int32_t handle, const float matrix[16]) {
    Entity* e = FindEntity(handle);
    if (!e || !matrix) return;
    // The axes are copied as given; the next update re-orthonormalises them and rebuilds the whole
    // matrix from them.
    for (int i = 0; i < 16; ++i) e->matrix.m[i / 4][i % 4] = matrix[i];
    e->axisX = {matrix[0], matrix[1], matrix[2]};
    e->axisY = {matrix[4], matrix[5], matrix[6]};
    e->axisZ = {matrix[8], matrix[9], matrix[10]};
}

String GetEntityName(int32_t handle) {
    Entity* e = FindEntity(handle);
    return e ? e->name : String();
}

void SetEntityName(int32_t handle, const String& name) {
    if (Entity* e = FindEntity(handle)) e->name = name;
}

void SetEntityRadius(int32_t handle, float radius) {
    if (Entity* e = FindEntity(handle)) e->radius = radius;
}

float GetEntityRadius(int32_t handle) {
    Entity* e = FindEntity(handle);
    return e ? e->radius : 0.0f;
}

void GetEntityMotion(int32_t handle, Vector3* out) {
    if (Entity* e = FindEntity(handle)) Put(out, e->motion);
}

int32_t IsEntityInView(int32_t handle) {
    Entity* e = FindEntity(handle);
    return e ? e->InView() : 0;
}

float GetEntityDepth(int32_t handle) {
    Entity* e = FindEntity(handle);
    return e ? e->Depth() : 0.0f;
}

bool EntitiesCollide(int32_t handle1, int32_t handle2) {
    Entity* a = FindEntity(handle1);
    Entity* b = FindEntity(handle2);
    if (!a || !b) return false;
    // Strict: spheres that exactly touch do not collide, and two zero-radius entities at one point
    // do not either. Parents are not applied.
    return Distance(a->position, b->position.x, b->position.y, b->position.z) < a->radius + b->radius;
}

bool EntityNearPoint(float x, float y, float z, float r, int32_t handle) {
    Entity* e = FindEntity(handle);
    if (!e) return false;
    return Distance(e->position, x, y, z) < e->radius + r;
}

ScreenPoint ProjectPoint(float x, float y, float z) {
    // The view and projection are whatever was last set, for example by a camera update; an
    // identity world means the point is taken in world space.
    gfx::Device* device = gGraphics.device;
    if (!device) return {};
    gfx::Viewport viewport{};
    gfx::Matrix view{}, projection{};
    device->GetViewport(&viewport);
    device->GetTransform(gfx::kTransformView, &view);
    device->GetTransform(gfx::kTransformProjection, &projection);
    gfx::Vector3 p = gfxutil::Vec3Project({x, y, z}, viewport, projection, view, gfxutil::MatrixIdentity());
    return {Truncate(p.x), Truncate(p.y)};
}

void UpdateEntity(int32_t handle) {
    if (Entity* e = FindEntity(handle)) e->Update();
}
