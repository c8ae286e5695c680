/*
 * Gives every entity its base behaviour: a position vector and three axis vectors that moves and
 * turns change directly, and an Update that writes the axes as matrix rows 0 to 2, the position as
 * row 3, then multiplies by the parent's matrix if one is set. Only SetPosition touches the matrix
 * at once; Translate, Move and the turns take effect at the next Update. RecordMotion measures the
 * step between draws.
 */
#include "engine/scene3d/entity.h"

#include "platform/gfxutil/matrix.h"

namespace {

gfx::Vector3 Row(const gfx::Matrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

gfx::Vector3 Add(const gfx::Vector3& a, const gfx::Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

gfx::Vector3 Scale(const gfx::Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// Turns the forward and up axes about `axis` by `degrees`.
void RotateAxes(gfx::Vector3* forward, gfx::Vector3* up, const gfx::Vector3& axis, float degrees) {
    // Only forward and up are rotated; right is rebuilt from them at the next update.
    gfx::Matrix r = gfxutil::MatrixRotationAxis(axis, degrees * kEntityDegreesToRadians);
    *forward = gfxutil::Vec3TransformNormal(*forward, r);
    *up = gfxutil::Vec3TransformNormal(*up, r);
}

}  // namespace

gfx::Vector3 Entity::GetAxisX() const { return Row(matrix, 0); }
gfx::Vector3 Entity::GetAxisY() const { return Row(matrix, 1); }
gfx::Vector3 Entity::GetAxisZ() const { return Row(matrix, 2); }

void Entity::SetPosition(float x, float y, float z) {
    // previousPosition is reset too, so the next RecordMotion reports no motion rather than a
    // jump.
    position = previousPosition = {x, y, z};
    matrix.m[3][0] = x;
    matrix.m[3][1] = y;
    matrix.m[3][2] = z;
}

void Entity::Translate(float x, float y, float z) { position = Add(position, {x, y, z}); }

// Uses the axis fields, not the matrix rows, so turns made since the last update already steer the
// move. Example: default axes, Move(0, 0, 2) from the origin gives (0, 0, 2).
void Entity::Move(float x, float y, float z) {
    if (x != 0.0f) position = Add(position, Scale(axisX, x));
    if (y != 0.0f) position = Add(position, Scale(axisY, y));
    if (z != 0.0f) position = Add(position, Scale(axisZ, z));
}

void Entity::Turn(float pitch, float yaw, float roll) {
    // Each rotation uses the axis as it stands before that rotation (axisX is rebuilt
    // only at the next update).
    if (pitch != 0.0f) RotateAxes(&axisZ, &axisY, axisX, pitch);
    if (yaw != 0.0f) RotateAxes(&axisZ, &axisY, axisY, yaw);
    if (roll != 0.0f) RotateAxes(&axisZ, &axisY, axisZ, roll);
}

void Entity::TurnGlobal(float pitch, float yaw, float roll) {
    // axisX is reset only here; the rotating paths leave it stale until Update.
    if (pitch == 0.0f && yaw == 0.0f && roll == 0.0f) {
        axisZ = {0.0f, 0.0f, 1.0f};
        axisY = {0.0f, 1.0f, 0.0f};
        axisX = {1.0f, 0.0f, 0.0f};
        return;
    }
    if (pitch != 0.0f) RotateAxes(&axisZ, &axisY, {1.0f, 0.0f, 0.0f}, pitch);
    if (yaw != 0.0f) RotateAxes(&axisZ, &axisY, {0.0f, 1.0f, 0.0f}, yaw);
    if (roll != 0.0f) RotateAxes(&axisZ, &axisY, {0.0f, 0.0f, 1.0f}, roll);
}

void Entity::Update() {
    // A pending point skips re-orthonormalising for this one update; the base class never reads
    // `target`, and the flag is cleared below either way.
    if (pointPending == 0) {
        axisZ = gfxutil::Vec3Normalize(axisZ);
        axisX = gfxutil::Vec3Normalize(gfxutil::Vec3Cross(axisY, axisZ));
        axisY = gfxutil::Vec3Normalize(gfxutil::Vec3Cross(axisZ, axisX));
    }
    const gfx::Vector3 rows[3] = {axisX, axisY, axisZ};
    for (int r = 0; r < 3; ++r) {
        matrix.m[r][0] = rows[r].x;
        matrix.m[r][1] = rows[r].y;
        matrix.m[r][2] = rows[r].z;
        matrix.m[r][3] = 0.0f;
    }
    matrix.m[3][0] = position.x;
    matrix.m[3][1] = position.y;
    matrix.m[3][2] = position.z;
    matrix.m[3][3] = 1.0f;
    // Local times parent, so the child's translation is carried through the parent. It uses the
    // parent's matrix as of the parent's last update.
    if (parentMatrix) matrix = gfxutil::MatrixMultiply(matrix, *parentMatrix);
    pointPending = 0;
}

void Entity::RecordMotion() {
    // Example: previousPosition (1, 0, 0) and position (3, 0, 0) give motion (2, 0, 0).
    motion = {position.x - previousPosition.x, position.y - previousPosition.y, position.z - previousPosition.z};
    previousPosition = position;
}
