#pragma once
#include <cstdint>

#include "engine/scene3d/entity.h"

// The entity kind that drives one of the device's seven fixed-function lights. A light's
// device index is the slot it occupies, so two live lights never share an index however
// lights are freed; a freed or hidden light is switched off.
class Light : public Entity {
public:
    Light() : Entity(kEntityLight) {}
    ~Light() override;

    // Also the device light's position (point and spot) or direction (directional).
    void SetPosition(float x, float y, float z) override;
    // Sets and enables the device light while visible, disables it while hidden.
    void Update() override;

    int32_t lightIndex = 0;
    gfx::Light light;
};

// type: 1 directional, 2 point, 3 spot. 0 when seven lights exist or the type is unknown.
int32_t CreateLight(int32_t type);
int32_t CreateDefaultLight();
// r, g, b 0 to 255: diffuse and specular; alpha untouched.
void SetLightColor(int32_t handle, int32_t r, int32_t g, int32_t b);
void SetLightRange(int32_t handle, float range);
// Spot cone angles in radians.
void SetLightCone(int32_t handle, float theta, float phi);

// Updates every light in its slot (the scene pass).
void UpdateLights();
