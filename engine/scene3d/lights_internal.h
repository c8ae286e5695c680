#pragma once
#include <cstdint>

#include "engine/scene3d/entity.h"
#include "engine/scene3d/lights.h"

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

// Updates every light in its slot (the scene pass).
void UpdateLights();
