#pragma once
#include <cstdint>

#include "engine/scene3d/vector3.h"
#include "engine/text/kx_string.h"

/// @file
/// The operations every 3D entity (mesh, camera, light) shares. Each takes the entity's
/// handle first (except ProjectPoint); a handle that names no entity does nothing and
/// reads as 0 (out vectors are left as they were). Angles given are degrees; angles
/// returned are radians. "global" non-zero reads the world value from the entity's matrix
/// instead of its local position.

/// Destroys the entity and empties its handle (a child of it loses its parent).
void FreeEntity(int32_t handle);
/// Makes the entity visible (drawn, and for a camera or light, used).
void ShowEntity(int32_t handle);
/// Makes the entity invisible: not drawn; a hidden camera is not looked through, a hidden
/// light is off.
void HideEntity(int32_t handle);
/// Puts the entity at (x, y, z).
void SetEntityPosition(int32_t handle, float x, float y, float z);
/// Moves the entity by (x, y, z) along the world axes.
void TranslateEntity(int32_t handle, float x, float y, float z);
/// Moves the entity along its own axes: right by x, up by y, forward by z.
void MoveEntity(int32_t handle, float x, float y, float z);
/// Turns the entity about its own axes: pitch, then yaw, then roll (flag unused).
void TurnEntity(int32_t handle, float pitch, float yaw, float roll, int32_t flag);
/// Turns the entity about the world axes; all three 0 resets its orientation (flag unused).
void TurnEntityGlobal(int32_t handle, float pitch, float yaw, float roll, int32_t flag);
/// Makes a camera look at (x, y, z) at its next update (other kinds only remember the point).
void PointEntity(int32_t handle, float x, float y, float z);
/// The entity's x, local or global.
float GetEntityX(int32_t handle, int32_t global);
/// The entity's y, local or global.
float GetEntityY(int32_t handle, int32_t global);
/// The entity's z, local or global.
float GetEntityZ(int32_t handle, int32_t global);
/// The entity's position, local or global, into out.
void GetEntityPosition(int32_t handle, Vector3* out, int32_t global);
/// The pitch of the entity's matrix, in radians.
float GetEntityPitch(int32_t handle);
/// The yaw of the entity's matrix, in radians from 0 to 2 pi.
float GetEntityYaw(int32_t handle);
/// The roll of the entity's matrix, in radians from 0 to 2 pi.
float GetEntityRoll(int32_t handle);
/// The entity's right axis (its matrix's row 0) into out.
void GetEntityAxisX(int32_t handle, Vector3* out);
/// The entity's up axis (its matrix's row 1) into out.
void GetEntityAxisY(int32_t handle, Vector3* out);
/// The entity's forward axis (its matrix's row 2) into out.
void GetEntityAxisZ(int32_t handle, Vector3* out);
/// The entity's world matrix, row-major, into 16 reals.
void GetEntityMatrix(int32_t handle, float out[16]);
/// Replaces the entity's matrix (16 reals, row-major) and takes its axes from it; the
/// next update puts the position back in; a null matrix does nothing.
void SetEntityMatrix(int32_t handle, const float matrix[16]);
/// The entity's name: "Sphere", "Cube", a mesh's file name, or what SetEntityName set.
String GetEntityName(int32_t handle);
/// Renames the entity.
void SetEntityName(int32_t handle, const String& name);
/// Sets the collision and culling radius.
void SetEntityRadius(int32_t handle, float radius);
/// The collision and culling radius.
float GetEntityRadius(int32_t handle);
/// The step the entity moved since it was last drawn, into out.
void GetEntityMotion(int32_t handle, Vector3* out);
/// 1 when the last scene pass found the mesh in the camera's view, else 0.
int32_t IsEntityInView(int32_t handle);
/// The mesh's depth from the last scene pass (growing with distance); 0 when out of view.
float GetEntityDepth(int32_t handle);
/// True when the two local positions are closer than the sum of the radii (strictly).
bool EntitiesCollide(int32_t handle1, int32_t handle2);
/// True when (x, y, z) is closer to the entity's local position than its radius + r.
bool EntityNearPoint(float x, float y, float z, float r, int32_t handle);

/// A position on the screen in pixels.
struct ScreenPoint {
    int32_t x = 0;  ///< Pixels from the left.
    int32_t y = 0;  ///< Pixels from the top.
};
/// Screen position of a world point through the device's viewport, projection and view
/// (world = identity), truncated toward zero; (0, 0) without a device.
ScreenPoint ProjectPoint(float x, float y, float z);

/// Rebuilds the entity's world matrix from its position and axes (the scene pass does
/// this each frame).
void UpdateEntity(int32_t handle);
