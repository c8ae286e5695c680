#pragma once
#include <cstdint>
#include <memory>

#include "engine/scene3d/camera.h"
#include "engine/scene3d/entity.h"
#include "engine/scene3d/frustum.h"

class Mesh;

// The entity kind that gives the view: its entity matrix is the view matrix, `world` its
// inverse. Cameras are listed in creation order; the scene pass picks the first visible.
class Camera : public Entity {
public:
    Camera();
    ~Camera() override;

    gfx::Vector3 GetAxisX() const override;  // row 0 of the world matrix
    void Update() override;
    void VisibilityChanged() override;

    Frustum frustum;
    gfx::Vector3 skyPosition;
    std::unique_ptr<Mesh> sky;  // owned by the camera, not in the entity registry
    gfx::Matrix world{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

// The camera the last scene pass chose; null before any was chosen.
Camera* CurrentCamera();
// Its frustum, or null.
const Frustum* CurrentCameraFrustum();
// Updates the first visible camera in the list and makes it current; with none visible
// the current camera stays as it was.
void ChooseCamera();
