/*
 * Builds, loads, copies and edits mesh entities, and draws caller-supplied geometry. Meshes come
 * from SurfaceGeometry (sphere, cube) or from .x, .3ds and .md2 files parsed into parts, each part
 * becoming one surface with the file's material and texture, and are then registered under a name.
 * Textures come from the shared cache, and each surface holding one owns one use of it, which
 * SetMeshTexture keeps balanced when it replaces or clears a texture. After vertices change, the
 * radius the scene pass culls with is refitted.
 */
#include "engine/scene3d/mesh_internal.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/graphics/graphics_internal.h"
#include "engine/graphics/image_internal.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "engine/scene3d/entity_registry.h"
#include "engine/scene3d/scene3d_state.h"
#include "engine/scene3d/texture_cache.h"
#include "platform/gfxutil/image_codecs.h"
#include "platform/gfxutil/matrix.h"
#include "platform/gfxutil/mesh_loader.h"
#include "platform/os/files.h"
#include "platform/os/last_error.h"

namespace {

RenderWorldState& World() { return gScene3D.world; }

int32_t Register(std::unique_ptr<Mesh> mesh, const String& name, int32_t parent) {
    return AddEntity(std::move(mesh), name, parent);
}

std::unique_ptr<Mesh> MeshFromGeometry(const SurfaceGeometry& geometry) {
    auto mesh = std::make_unique<Mesh>();
    // Empty geometry, such as a sphere of fewer than one segment, gives a mesh with no surfaces
    // rather than an empty surface.
    if (!geometry.vertices.empty()) mesh->surfaces.push_back(BuildSurface(geometry));
    return mesh;
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The extension of the file part of a path, upper-cased, with its dot ("" for none).
std::string Extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "models/v1.2/ship" has no extension,
    // while "ship.x" gives ".X".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Upper(path.substr(dot));
}

std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // The trailing slash is kept so a file name can be appended directly: "data/ship.x" gives
    // "data/".
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string FilePart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

gfx::ColourValue Colour(const float c[4]) { return gfx::ColourValue{c[0], c[1], c[2], c[3]}; }

// A loaded part as a surface: its material with ambient = diffuse, and its texture.
Surface* PartSurface(const gfxutil::MeshPart& part, const gfxutil::MeshMaterial& m, const std::string& meshPath) {
    SurfaceGeometry g;
    g.primitiveType = gfx::kTriangleList;
    g.primitiveCount = uint32_t(part.indices.size() / 3);
    g.indices = part.indices;
    g.vertices.reserve(part.vertices.size());
    for (const auto& v : part.vertices)
        g.vertices.push_back(MeshVertex{v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v, v.u, v.v});
    Surface* s = BuildSurface(g);
    s->material.diffuse = s->material.ambient = Colour(m.diffuse);
    s->material.specular = Colour(m.specular);
    s->material.emissive = Colour(m.emissive);
    s->material.power = m.power;
    if (!m.textureFile.empty()) {
        const String& prefix = World().textures.texturePath;
        // Without a texture path, the texture is looked up beside the mesh file found on disk;
        // with one, only the file part of the material's name is appended to the path.
        std::string file = prefix.Length() == 0 ? Directory(meshPath) + m.textureFile
                                                : std::string(prefix.Text()) + FilePart(m.textureFile);
        // A texture that cannot be acquired leaves the surface untextured rather than failing the
        // load.
        if (gfx::Texture* t = AcquireCachedTexture(file)) {
            s->textures[0] = t;
            s->textureModes[0] = 0;
            s->textureCount = 1;
            // hasAlpha decides whether the scene pass defers this surface to the depth-sorted
            // alpha list.
            s->hasAlpha = TextureHasAlpha(t) ? 1 : 0;
        }
    }
    return s;
}

void LoadSurfaces(Mesh& mesh, const std::string& path, gfxutil::MeshFileFormat format) {
    std::string found = os::FindExistingPath(path);
    std::vector<uint8_t> bytes;
    gfxutil::MeshData data;
    // This is the reason reported when the path is not found or cannot be read; the loader
    // receives its address and may replace it.
    std::string why = "cannot be read";
    if (found.empty() || !os::ReadWholeFile(found, bytes) ||
        !gfxutil::LoadMeshFromMemory(bytes.data(), bytes.size(), format, data, &why)) {
        // On any failure the mesh gets no surfaces from this file, and the warning line is the
        // only report.
        os::Warn("mesh \"%s\": %s", path.c_str(), why.c_str());
        return;
    }
    for (const auto& part : data.parts)
        mesh.surfaces.push_back(PartSurface(part, data.materials[part.material], found));
}

// Vertices a draw of `count` primitives of `type` reads.
uint64_t VerticesNeeded(int32_t type, uint64_t count) {
    // The work is done in 64 bits so that a large count times 3 cannot wrap. An unknown type
    // yields UINT64_MAX, which no vertex count meets, so the draw is refused. For example, 4
    // triangle-strip primitives need 6 vertices.
    switch (type) {
    case gfx::kPointList: return count;
    case gfx::kLineList: return count * 2;
    case gfx::kLineStrip: return count + 1;
    case gfx::kTriangleList: return count * 3;
    case gfx::kTriangleStrip:
    case gfx::kTriangleFan: return count + 2;
    default: return UINT64_MAX;
    }
}

}  // namespace

Mesh::~Mesh() {
    // Alpha nodes of this mesh must not outlive its surfaces.
    auto& list = World().alphaList;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const AlphaNode& n) {
                                  return std::find(surfaces.begin(), surfaces.end(), n.surface) != surfaces.end();
                              }),
               list.end());
    // The mesh owns its surfaces and frees them here.
    for (Surface* s : surfaces) DestroySurface(s);
}

void Mesh::SetColor(float r, float g, float b) {
    for (Surface* s : surfaces) {
        // Alpha is forced to 1, so this undoes an earlier SetAlpha.
        s->material.diffuse = s->material.ambient = s->material.specular = gfx::ColourValue{r, g, b, 1};
        s->material.emissive = gfx::ColourValue{0, 0, 0, 0};
        s->material.power = 0;
    }
}

void Mesh::SetAlpha(float alpha) {
    // Only the diffuse alpha changes; the ambient and specular alphas stay as they are.
    for (Surface* s : surfaces) s->material.diffuse.a = alpha;
}

void Mesh::SetPower(float power) {
    for (Surface* s : surfaces) s->material.power = power;
}

float Mesh::LargestVertexDistance() const {
    float best = 0;
    for (const Surface* s : surfaces) {
        // The vertices are copied out of each surface, one full copy per surface.
        std::vector<MeshVertex> v = ReadSurfaceVertices(*s);
        best = std::max(best, ::LargestVertexDistance(v.data(), v.size()));
    }
    return best;
}

Mesh* FindMesh(int32_t handle) {
    Entity* e = FindEntity(handle);
    return e && e->kind == kEntityMesh ? static_cast<Mesh*>(e) : nullptr;
}

std::unique_ptr<Mesh> MakeSphereMesh(int32_t segments) {
    auto mesh = MeshFromGeometry(BuildSphereGeometry(segments));
    // A sphere with no surfaces gets radius 0; otherwise the radius is measured from the built
    // vertices, about 1 for the unit sphere.
    mesh->radius = mesh->surfaces.empty() ? 0.0f : mesh->LargestVertexDistance();
    return mesh;
}

int32_t CreateSphere(int32_t segments, int32_t parent) { return Register(MakeSphereMesh(segments), "Sphere", parent); }

int32_t CreateCube(int32_t parent) {
    auto mesh = MeshFromGeometry(BuildCubeGeometry());
    mesh->radius = 0.5f;  // the face distance, not the corner distance
    return Register(std::move(mesh), "Cube", parent);
}

int32_t LoadMesh(const String& fileName, int32_t parent) {
    auto mesh = std::make_unique<Mesh>();
    const std::string path = fileName.Text();
    const std::string ext = Extension(path);
    // Upper makes the extension match case-insensitive; any other extension leaves the mesh
    // without surfaces and gives no warning.
    if (ext == ".X")
        LoadSurfaces(*mesh, path, gfxutil::MeshFileFormat::X);
    else if (ext == ".3DS")
        LoadSurfaces(*mesh, path, gfxutil::MeshFileFormat::ThreeDS);
    else if (ext == ".MD2")
        LoadSurfaces(*mesh, path, gfxutil::MeshFileFormat::Md2);
    mesh->radius = mesh->LargestVertexDistance();
    // The registered name is the whole path, upper-cased.
    return Register(std::move(mesh), Upper(path).c_str(), parent);
}

int32_t CopyEntity(int32_t handle) {
    const Mesh* source = FindMesh(handle);
    if (!source) return 0;
    auto copy = std::make_unique<Mesh>();
    Mesh& m = *copy;
    m.depth = source->depth;
    m.inView = source->inView;
    for (const Surface* s : source->surfaces) m.surfaces.push_back(CopySurface(*s));
    m.matrix = source->matrix;
    // The axes are rebuilt from the first three rows of the copied matrix, so they agree with it.
    m.axisX = {m.matrix.m[0][0], m.matrix.m[0][1], m.matrix.m[0][2]};
    m.axisY = {m.matrix.m[1][0], m.matrix.m[1][1], m.matrix.m[1][2]};
    m.axisZ = {m.matrix.m[2][0], m.matrix.m[2][1], m.matrix.m[2][2]};
    m.parentMatrix = source->parentMatrix;
    m.SetPosition(source->position.x, source->position.y, source->position.z);
    m.visible = source->visible;
    m.radius = source->radius;
    // Motion is cleared, so the copy starts with no recorded movement.
    m.motion = {0, 0, 0};
    if (source->pointPending) {
        m.target = source->target;
        m.pointPending = 1;
    }
    // The copy is registered with parent 0 and then given back the source's parent matrix pointer,
    // so it is placed like the source.
    const gfx::Matrix* parent = m.parentMatrix;
    int32_t copyHandle = Register(std::move(copy), source->name, 0);
    if (Entity* e = FindEntity(copyHandle)) e->parentMatrix = parent;
    return copyHandle;
}

void ScaleMeshOf(Mesh& mesh, float x, float y, float z) {
    for (Surface* s : mesh.surfaces) ScaleSurface(*s, x, y, z);
    // The radius is refitted because scaling moves the vertices; scaling a unit sphere by 2 gives
    // radius 2.
    mesh.radius = mesh.LargestVertexDistance();
}

void ScaleMesh(int32_t handle, float x, float y, float z) {
    if (Mesh* mesh = FindMesh(handle)) ScaleMeshOf(*mesh, x, y, z);
}

void SetMeshTexture(Mesh& mesh, const String& fileName, int32_t stage, int32_t mode) {
    if (stage < 0 || stage > 1) return;
    // Out-of-range modes clear the stage: each surface's texture use is released and its mode
    // reset, and clearing stage 0 also drops hasAlpha.
    if (mode >= 2 || mode < 0) {
        for (Surface* s : mesh.surfaces) {
            ReleaseCachedTexture(s->textures[stage]);
            s->textures[stage] = nullptr;
            s->textureModes[stage] = 0;
            if (stage == 0) s->hasAlpha = 0;
        }
        return;
    }
    const String& prefix = World().textures.texturePath;
    // The texture path is prepended exactly as stored, with no separator added.
    std::string file = std::string(prefix.Text()) + fileName.Text();
    // One use per surface holding the texture.
    gfx::Texture* texture = mesh.surfaces.empty() ? nullptr : AcquireCachedTexture(file);
    const bool alpha = stage == 0 && TextureHasAlpha(texture);
    for (size_t i = 0; i < mesh.surfaces.size(); ++i) {
        Surface* s = mesh.surfaces[i];
        // The acquire supplied the first surface's use and each further surface adds one, so three
        // surfaces end with three uses.
        if (i > 0) AddCachedTextureUse(texture);
        // A texture already at this stage gives up its use; an empty stage instead raises
        // textureCount, so the count tracks occupied stages.
        if (s->textures[stage])
            ReleaseCachedTexture(s->textures[stage]);
        else
            ++s->textureCount;
        s->textures[stage] = texture;
        s->textureModes[stage] = uint32_t(mode);
        if (stage == 0) s->hasAlpha = alpha ? 1 : 0;
    }
}

void SetEntityTexture(int32_t handle, const String& fileName, int32_t stage, int32_t mode) {
    if (Mesh* mesh = FindMesh(handle)) SetMeshTexture(*mesh, fileName, stage, mode);
}

void SetMeshColor(int32_t handle, float r, float g, float b) {
    if (Mesh* mesh = FindMesh(handle)) mesh->SetColor(r, g, b);
}

void SetMeshAlpha(int32_t handle, float alpha) {
    if (Mesh* mesh = FindMesh(handle)) mesh->SetAlpha(alpha);
}

void SetMeshPower(int32_t handle, float power) {
    if (Mesh* mesh = FindMesh(handle)) mesh->SetPower(power);
}

void DrawUserPrimitives(float x, float y, float z, const float* positions, const float* normals,
                        const float* textureCoordinates, int32_t primitiveType, int32_t vertexCount,
                        int32_t primitiveCount, uint32_t image, int32_t frame) {
    // Null arrays or non-positive counts return before the scene is begun.
    if (!positions || !normals || !textureCoordinates || vertexCount <= 0 || primitiveCount <= 0) return;
    // Never more primitives than the vertices given can make.
    if (VerticesNeeded(primitiveType, uint64_t(primitiveCount)) > uint64_t(vertexCount)) return;
    BeginScene();
    gfx::Device* device = EngineDevice();
    if (!device) return;
    // The arrays are read with strides of 3, 3 and 2 floats per vertex, and both texture sets
    // receive the same coordinates.
    std::vector<MeshVertex> vertices(static_cast<size_t>(vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i) {
        const float* p = positions + 3 * i;
        const float* n = normals + 3 * i;
        const float* t = textureCoordinates + 2 * i;
        vertices[size_t(i)] = MeshVertex{p[0], p[1], p[2], n[0], n[1], n[2], t[0], t[1], t[0], t[1]};
    }
    // The draw is lit with a white material, so the texture and the lights supply the colour.
    const gfx::Material white = WhiteMaterial();
    device->SetMaterial(&white);
    SetRenderStateCached(gfx::kRsLighting, 1);
    SetTextureFilter(2);
    // The world transform is a translation only: no rotation or scale.
    const gfx::Matrix world = gfxutil::MatrixTranslation(x, y, z);
    device->SetTransform(gfx::kTransformWorld, &world);
    const ImageRecord* record = FindImage(image);
    device->SetTexture(0, record ? FrameTexture(record, frame) : nullptr);
    SetTextureStageStateCached(0, gfx::kTssColorOp, int32_t(gfx::kTopModulate));
    // Stage 1 is disabled so that a second texture left by an earlier draw does not blend in.
    SetTextureStageStateCached(1, gfx::kTssColorOp, int32_t(gfx::kTopDisable));
    device->SetTexture(1, nullptr);
    device->SetFVF(kMeshVertexFormat);
    device->DrawPrimitiveUP(uint32_t(primitiveType), uint32_t(primitiveCount), vertices.data(), sizeof(MeshVertex));
}
