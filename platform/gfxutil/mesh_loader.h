#pragma once
// Mesh files (.x, text or binary, and the .3ds and .md2 formats) read into plain arrays
// through assimp: one part per material, vertices in the file's own left-handed space and
// texture coordinates with v growing downward, as the file stores them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gfxutil {

enum class MeshFileFormat { X, ThreeDS, Md2 };

struct MeshMaterial {
    float diffuse[4] = {1, 1, 1, 1};  // red, green, blue, alpha
    float specular[4] = {0, 0, 0, 1};
    float emissive[4] = {0, 0, 0, 1};
    float power = 0;
    std::string textureFile;  // as the file names it, backslashes turned into slashes; "" for none
};

struct MeshPartVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Triangles of one material; at most 65536 vertices, so indices fit 16 bits.
struct MeshPart {
    uint32_t material = 0;
    std::vector<MeshPartVertex> vertices;
    std::vector<uint16_t> indices;  // three per triangle
};

struct MeshData {
    std::vector<MeshMaterial> materials;
    std::vector<MeshPart> parts;
    bool normalsGenerated = false;  // some vertex had no normal, so all were computed
};

// Reads a whole mesh file held in memory. The frame hierarchy is flattened into model
// space. False, with `error` saying why, for bytes that are not a readable file of that
// format; `out` is then empty.
bool LoadMeshFromMemory(const void* data, size_t size, MeshFileFormat format, MeshData& out, std::string* error);

}  // namespace gfxutil
