#pragma once
#include <cstdint>

#include "engine/scene3d/entity.h"

// The flat operations on 3D entities. Every function takes the entity's handle first
// (except ProjectPoint); a handle that names no entity does nothing and reads as 0.
// Angles given are degrees; angles returned are radians. "global" reads the world
// value from the matrix instead of the local position.

void FreeEntity(int32_t handle);
void ShowEntity(int32_t handle);
void HideEntity(int32_t handle);
void SetEntityPosition(int32_t handle, float x, float y, float z);
void TranslateEntity(int32_t handle, float x, float y, float z);
void MoveEntity(int32_t handle, float x, float y, float z);
void TurnEntity(int32_t handle, float pitch, float yaw, float roll, int32_t flag);
void TurnEntityGlobal(int32_t handle, float pitch, float yaw, float roll, int32_t flag);
void PointEntity(int32_t handle, float x, float y, float z);
float GetEntityX(int32_t handle, int32_t global);
float GetEntityY(int32_t handle, int32_t global);
float GetEntityZ(int32_t handle, int32_t global);
void GetEntityPosition(int32_t handle, gfx::Vector3* out, int32_t global);
float GetEntityPitch(int32_t handle);
float GetEntityYaw(int32_t handle);
float GetEntityRoll(int32_t handle);
void GetEntityAxisX(int32_t handle, gfx::Vector3* out);
void GetEntityAxisY(int32_t handle, gfx::Vector3* out);
void GetEntityAxisZ(int32_t handle, gfx::Vector3* out);
void GetEntityMatrix(int32_t handle, float out[16]);
void SetEntityMatrix(int32_t handle, const float matrix[16]);
String GetEntityName(int32_t handle);
void SetEntityName(int32_t handle, const String& name);
void SetEntityRadius(int32_t handle, float radius);
float GetEntityRadius(int32_t handle);
void GetEntityMotion(int32_t handle, gfx::Vector3* out);
int32_t IsEntityInView(int32_t handle);
float GetEntityDepth(int32_t handle);
// True when the two local positions are closer than the sum of the radii (strictly).
bool EntitiesCollide(int32_t handle1, int32_t handle2);
// True when (x, y, z) is closer to the entity's local position than its radius + r.
bool EntityNearPoint(float x, float y, float z, float r, int32_t handle);

struct ScreenPoint {
    int32_t x = 0, y = 0;
};
// Screen position of a world point through the device's viewport, projection and view
// (world = identity), truncated toward zero; (0, 0) without a device.
ScreenPoint ProjectPoint(float x, float y, float z);

// Rebuilds the entity's world matrix (the scene pass calls this each frame).
void UpdateEntity(int32_t handle);
