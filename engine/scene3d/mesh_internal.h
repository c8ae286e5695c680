#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene3d/entity.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/surface.h"
#include "engine/text/kx_string.h"

// The entity kind with geometry: surfaces drawn one by one, culled as a whole by the
// scene pass.
class Mesh : public Entity {
public:
    Mesh() : Entity(kEntityMesh) {}
    ~Mesh() override;

    int32_t InView() const override { return inView; }
    float Depth() const override { return depth; }

    // Every surface: diffuse, ambient and specular (r, g, b, 1), no emission, power 0.
    void SetColor(float r, float g, float b);
    // Every surface's diffuse alpha.
    void SetAlpha(float alpha);
    // Every surface's specular power.
    void SetPower(float power);
    // The largest vertex distance from the model origin over every surface.
    float LargestVertexDistance() const;

    uint8_t inView = 1;
    float depth = 0;
    std::vector<Surface*> surfaces;
};

// The mesh behind a handle; null when the handle names none or another kind.
Mesh* FindMesh(int32_t handle);
// A mesh not in the registry (a camera's sky) built like CreateSphere.
std::unique_ptr<Mesh> MakeSphereMesh(int32_t segments);

void ScaleMeshOf(Mesh& mesh, float x, float y, float z);
void SetMeshTexture(Mesh& mesh, const String& fileName, int32_t stage, int32_t mode);
