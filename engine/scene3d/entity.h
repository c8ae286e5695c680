#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"
#include "platform/gfx/device.h"

// Entity kinds.
constexpr int32_t kEntityMesh = 1;
constexpr int32_t kEntityLight = 2;
constexpr int32_t kEntityCamera = 3;

// What every 3D entity has: a place, an orientation (forward, up and right axes) and a
// world matrix rebuilt from them at each update, optionally under a parent's matrix.
// Meshes use these behaviours as they stand; lights and cameras override some.
class Entity {
public:
    explicit Entity(int32_t entityKind) : kind(entityKind) {}
    virtual ~Entity() = default;

    virtual gfx::Vector3 GetAxisX() const;  // matrix row 0
    virtual gfx::Vector3 GetAxisY() const;  // matrix row 1
    virtual gfx::Vector3 GetAxisZ() const;  // matrix row 2
    // position, previousPosition and the matrix's translation row all become (x, y, z).
    virtual void SetPosition(float x, float y, float z);
    // Along the world axes.
    virtual void Translate(float x, float y, float z);
    // Along the entity's own axes: right by x, up by y, forward by z.
    virtual void Move(float x, float y, float z);
    // Degrees: pitch about the right axis, then yaw about the up axis, then roll about
    // the forward axis, each only when non-zero.
    virtual void Turn(float pitch, float yaw, float roll);
    // Degrees about the world axes; all three 0 resets the orientation.
    virtual void TurnGlobal(float pitch, float yaw, float roll);
    // Rebuilds the world matrix: basis re-orthonormalised forward axis first, position
    // as the translation row, then the parent's matrix applied.
    virtual void Update();
    // Called after ShowEntity or HideEntity changed `visible` (cameras refresh the
    // scene's camera choice).
    virtual void VisibilityChanged() {}
    // The last scene pass's view test and depth; only meshes have them.
    virtual int32_t InView() const { return 0; }
    virtual float Depth() const { return 0.0f; }

    // motion = position - previousPosition, then previousPosition = position: the step
    // since the entity was last drawn.
    void RecordMotion();

    String name;
    gfx::Matrix matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const gfx::Matrix* parentMatrix = nullptr;  // the parent must outlive the child
    gfx::Vector3 position;
    gfx::Vector3 previousPosition;
    gfx::Vector3 motion;
    gfx::Vector3 axisZ{0.0f, 0.0f, 1.0f};
    gfx::Vector3 axisY{0.0f, 1.0f, 0.0f};
    gfx::Vector3 axisX{1.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    int32_t visible = 1;
    int32_t handle = 0;
    int32_t kind;
    gfx::Vector3 target;
    int32_t pointPending = 0;
};

// The degrees-to-radians factor the entity rotations use.
constexpr float kEntityDegreesToRadians = 0.017453292f;
