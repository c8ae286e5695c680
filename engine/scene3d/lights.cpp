/*
 * Keeps the device's fixed-function lights in step with light entities. CreateLight takes the
 * first free entry of the world's light slots, uses its index as the device light index, registers
 * the entity and records the handle in that slot. Each scene pass, UpdateLights walks the slots
 * and pushes each visible light's parameters to the device, disabling hidden ones. Destroying a
 * light empties its slot, lowers the count and switches its device light off.
 */
#include "engine/scene3d/lights_internal.h"

#include <memory>

#include "engine/graphics/graphics_internal.h"
#include "engine/scene3d/entity_registry.h"
#include "engine/scene3d/scene3d_state.h"

namespace {

RenderWorldState& World() { return gScene3D.world; }

Light* FindLight(int32_t handle) {
    Entity* e = FindEntity(handle);
    return e && e->kind == kEntityLight ? static_cast<Light*>(e) : nullptr;
}

// Without a device the call does nothing.
void Enable(int32_t index, int32_t on) {
    if (gfx::Device* device = EngineDevice()) device->LightEnable(uint32_t(index), on);
}

}  // namespace

Light::~Light() {
    int32_t& slot = World().lightSlots[lightIndex];
    if (slot != handle) return;  // the slots were cleared by a scene reset
    slot = 0;
    --World().lightCount;
    Enable(lightIndex, 0);
}

void Light::SetPosition(float x, float y, float z) {
    Entity::SetPosition(x, y, z);
    // A directional light has no position, so the entity position doubles as its direction;
    // creating type 1 therefore gives direction (1, -1, 0).
    if (light.type == gfx::kLightDirectional)
        light.direction = {x, y, z};
    else
        light.position = {x, y, z};
}

void Light::Update() {
    if (!visible) {
        Enable(lightIndex, 0);
        return;
    }
    if (gfx::Device* device = EngineDevice()) {
        device->SetLight(uint32_t(lightIndex), &light);
        device->LightEnable(uint32_t(lightIndex), 1);
    }
}

int32_t CreateLight(int32_t type) {
    if (type < 1 || type > 3) return 0;
    RenderWorldState& w = World();
    int32_t slot = -1;
    // A slot holding 0 is free and the loop stops at the first one, so with slots 0 and 2 taken
    // and 1 free the new light gets index 1.
    for (int32_t i = 0; i < kLightSlots && slot < 0; ++i)
        if (w.lightSlots[i] == 0) slot = i;
    if (slot < 0) return 0;

    auto l = std::make_unique<Light>();
    Light& light = *l;
    light.light = gfx::Light{};
    if (type == 1) {
        light.light.type = gfx::kLightDirectional;
        light.SetPosition(1, -1, 0);
    } else if (type == 2) {
        light.light.type = gfx::kLightPoint;
        light.light.attenuation1 = 0.1f;
        light.light.range = 250;
    } else {
        light.light.type = gfx::kLightSpot;
        // A spot light starts out pointing along the entity's Z axis at creation.
        light.light.direction = light.axisZ;
        light.light.theta = 0.5f;
        light.light.phi = 1.0f;
        light.light.falloff = 1.0f;
        light.light.attenuation0 = 1.0f;
        light.light.range = 250;
    }
    light.light.diffuse = light.light.specular = gfx::ColourValue{1, 1, 1, 0};
    light.lightIndex = slot;
    const int32_t handle = AddEntity(std::move(l), "", 0);
    w.lightSlots[slot] = handle;
    ++w.lightCount;
    return handle;
}

int32_t CreateDefaultLight() { return CreateLight(1); }

void SetLightColor(int32_t handle, int32_t r, int32_t g, int32_t b) {
    Light* l = FindLight(handle);
    if (!l) return;
    // Both alphas are kept; each channel maps 0..255 onto 0..1, so 128 becomes about 0.502.
    const float alphaD = l->light.diffuse.a, alphaS = l->light.specular.a;
    l->light.diffuse = gfx::ColourValue{r / 255.0f, g / 255.0f, b / 255.0f, alphaD};
    l->light.specular = gfx::ColourValue{r / 255.0f, g / 255.0f, b / 255.0f, alphaS};
}

void SetLightRange(int32_t handle, float range) {
    if (Light* l = FindLight(handle)) l->light.range = range;
}

void SetLightCone(int32_t handle, float theta, float phi) {
    if (Light* l = FindLight(handle)) {
        l->light.theta = theta;
        l->light.phi = phi;
    }
}

void UpdateLights() {
    // Slots whose handle names no light are skipped because FindLight returns null for them.
    for (int32_t handle : World().lightSlots)
        if (Light* l = FindLight(handle)) l->Update();
}
