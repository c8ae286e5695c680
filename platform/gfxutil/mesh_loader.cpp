#include "platform/gfxutil/mesh_loader.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <cmath>
#include <cstring>

namespace gfxutil {
namespace {

// Only the importer of the asked format ever sees the bytes: each format's own signature
// is checked first, so assimp's other readers are never tried on outside data.
bool HasSignature(const uint8_t* p, size_t size, MeshFileFormat format) {
    switch (format) {
    case MeshFileFormat::X:
        return size >= 16 && std::memcmp(p, "xof ", 4) == 0;
    case MeshFileFormat::ThreeDS:
        return size >= 16 && p[0] == 0x4D && p[1] == 0x4D;
    case MeshFileFormat::Md2:
        return size >= 68 && std::memcmp(p, "IDP2", 4) == 0;
    }
    return false;
}

// assimp sizes its arrays from the counts a file declares before reading the elements, so
// a count of a few billion in a few bytes would claim gigabytes. No honest count exceeds
// the file's own length; larger integers are taken as hostile once past a million (small
// files may still hold large whole-number coordinates).
bool HostileInteger(uint64_t value, size_t size) { return value > 1000000 && value > size; }

std::string CheckTextX(const uint8_t* p, size_t size) {
    bool inString = false, inComment = false;
    for (size_t i = 16; i < size; ++i) {
        const uint8_t c = p[i];
        if (inComment) {
            inComment = c != '\n';
            continue;
        }
        if (inString) {
            inString = c != '"';
            continue;
        }
        if (c == '"') { inString = true; continue; }
        if (c == '#' || (c == '/' && i + 1 < size && p[i + 1] == '/')) { inComment = true; continue; }
        if (c < '0' || c > '9') continue;
        const uint8_t before = p[i - 1];
        const bool partOfWord = std::isalnum(before) || before == '_' || before == '.' || before == '-' || before == '+';
        uint64_t value = 0;
        size_t j = i;
        while (j < size && p[j] >= '0' && p[j] <= '9') {
            if (value < (uint64_t(1) << 40)) value = value * 10 + (p[j] - '0');
            ++j;
        }
        const bool real = j < size && (p[j] == '.' || p[j] == 'e' || p[j] == 'E');
        if (!partOfWord && !real && HostileInteger(value, size)) return "a count larger than the file";
        i = j - 1;
    }
    return "";
}

uint32_t Le32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Walks the binary token stream: every counted token must fit in the bytes left.
std::string CheckBinaryX(const uint8_t* p, size_t size) {
    const size_t floatSize = std::memcmp(p + 12, "0064", 4) == 0 ? 8 : 4;
    size_t i = 16;
    while (i + 2 <= size) {
        const uint16_t token = uint16_t(p[i] | p[i + 1] << 8);
        i += 2;
        auto count = [&](size_t elementSize, uint64_t& n) {
            if (i + 4 > size) return false;
            n = Le32At(p + i);
            i += 4;
            return n <= (size - i) / elementSize;
        };
        uint64_t n = 0;
        switch (token) {
        case 1:  // name
            if (!count(1, n)) return "a name past the end of the file";
            i += size_t(n);
            break;
        case 2:  // string and its terminating token
            if (!count(1, n)) return "a string past the end of the file";
            i += size_t(n) + 2;
            break;
        case 3:  // integer
            if (i + 4 > size) return "cut off inside an integer";
            if (HostileInteger(Le32At(p + i), size)) return "a count larger than the file";
            i += 4;
            break;
        case 5:  // GUID
            i += 16;
            break;
        case 6:  // integer list
            if (!count(4, n)) return "an integer list past the end of the file";
            for (uint64_t k = 0; k < n; ++k, i += 4)
                if (HostileInteger(Le32At(p + i), size)) return "a count larger than the file";
            break;
        case 7:  // float list
            if (!count(floatSize, n)) return "a float list past the end of the file";
            i += size_t(n) * floatSize;
            break;
        default:
            break;  // punctuation and keywords carry no data
        }
    }
    return "";
}

// The header says text or binary; compressed forms are not read.
std::string CheckX(const uint8_t* p, size_t size) {
    if (std::memcmp(p + 8, "txt ", 4) == 0) return CheckTextX(p, size);
    if (std::memcmp(p + 8, "bin ", 4) == 0) return CheckBinaryX(p, size);
    return "compressed or unknown .x encoding";
}

const char* Hint(MeshFileFormat format) {
    switch (format) {
    case MeshFileFormat::X: return "x";
    case MeshFileFormat::ThreeDS: return "3ds";
    case MeshFileFormat::Md2: return "md2";
    }
    return "";
}

void ReadColour(const aiMaterial* m, const char* key, unsigned type, unsigned index, float out[4]) {
    aiColor4D c;
    if (m->Get(key, type, index, c) == AI_SUCCESS) {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
    }
}

MeshMaterial ConvertMaterial(const aiMaterial* m) {
    MeshMaterial out;
    ReadColour(m, AI_MATKEY_COLOR_DIFFUSE, out.diffuse);
    ReadColour(m, AI_MATKEY_COLOR_SPECULAR, out.specular);
    ReadColour(m, AI_MATKEY_COLOR_EMISSIVE, out.emissive);
    float opacity = 1;
    if (m->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity < 1) out.diffuse[3] = opacity;
    float shininess = 0;
    if (m->Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS) out.power = shininess;
    aiString name;
    if (m->GetTextureCount(aiTextureType_DIFFUSE) > 0 &&
        m->GetTexture(aiTextureType_DIFFUSE, 0, &name) == AI_SUCCESS) {
        out.textureFile.assign(name.C_Str());
        for (char& ch : out.textureFile)
            if (ch == '\\') ch = '/';
    }
    return out;
}

bool Usable(float f) { return std::isfinite(f); }

// Area-weighted face normals summed at each vertex, from the triangles as the file winds
// them (clockwise seen from the front).
void ComputeNormals(MeshPart& part) {
    for (MeshPartVertex& v : part.vertices) v.nx = v.ny = v.nz = 0;
    for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        MeshPartVertex& a = part.vertices[part.indices[i]];
        MeshPartVertex& b = part.vertices[part.indices[i + 1]];
        MeshPartVertex& c = part.vertices[part.indices[i + 2]];
        float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        float e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        for (MeshPartVertex* v : {&a, &b, &c}) {
            v->nx += n[0];
            v->ny += n[1];
            v->nz += n[2];
        }
    }
    for (MeshPartVertex& v : part.vertices) {
        float len = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
        if (len > 0 && Usable(len)) {
            v.nx /= len;
            v.ny /= len;
            v.nz /= len;
        }
    }
}

bool ConvertPart(const aiMesh* mesh, MeshPart& part, bool& missingNormal) {
    if (mesh->mNumVertices == 0 || mesh->mNumVertices > 65536 || !mesh->mVertices) return false;
    part.material = mesh->mMaterialIndex;
    part.vertices.resize(mesh->mNumVertices);
    const aiVector3D* uv = mesh->HasTextureCoords(0) ? mesh->mTextureCoords[0] : nullptr;
    for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
        MeshPartVertex& v = part.vertices[i];
        const aiVector3D& p = mesh->mVertices[i];
        v = MeshPartVertex{p.x, p.y, p.z, 0, 0, 0, 0, 0};
        if (mesh->mNormals) {
            const aiVector3D& n = mesh->mNormals[i];
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
        }
        if (!(v.nx != 0 || v.ny != 0 || v.nz != 0)) missingNormal = true;
        if (uv) {
            v.u = uv[i].x;
            v.v = uv[i].y;
        }
    }
    part.indices.reserve(size_t(mesh->mNumFaces) * 3);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices != 3) continue;  // points and lines left over from triangulation
        for (unsigned k = 0; k < 3; ++k) {
            unsigned index = face.mIndices[k];
            if (index >= mesh->mNumVertices) return false;
            part.indices.push_back(uint16_t(index));
        }
    }
    return !part.indices.empty();
}

}  // namespace

bool LoadMeshFromMemory(const void* data, size_t size, MeshFileFormat format, MeshData& out,
                        std::string* error) {
    out = MeshData();
    auto fail = [&](const std::string& why) {
        out = MeshData();
        if (error) *error = why;
        return false;
    };
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || !HasSignature(bytes, size, format)) return fail("not a mesh file of this format");
    if (format == MeshFileFormat::X) {
        std::string hostile = CheckX(bytes, size);
        if (!hostile.empty()) return fail(hostile);
    }

    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, 65535);
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Undoes assimp's conversion to right-handed space, so positions, winding and
    // texture coordinates stay as the file has them.
    const unsigned flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices |
                           aiProcess_SplitLargeMeshes | aiProcess_SortByPType | aiProcess_ConvertToLeftHanded;
    const aiScene* scene = importer.ReadFileFromMemory(data, size, flags, Hint(format));
    if (!scene) return fail(importer.GetErrorString());
    if (!scene->HasMeshes()) return fail("the file holds no mesh");

    for (unsigned i = 0; i < scene->mNumMaterials; ++i) out.materials.push_back(ConvertMaterial(scene->mMaterials[i]));
    bool missingNormal = false;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        MeshPart part;
        if (!ConvertPart(scene->mMeshes[i], part, missingNormal)) continue;
        if (part.material >= out.materials.size()) part.material = 0;
        out.parts.push_back(std::move(part));
    }
    if (out.parts.empty()) return fail("the file holds no triangles");
    if (out.materials.empty()) out.materials.emplace_back();
    if (missingNormal) {
        for (MeshPart& part : out.parts) ComputeNormals(part);
        out.normalsGenerated = true;
    }
    return true;
}

}  // namespace gfxutil
