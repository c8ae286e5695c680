#include "platform/gfxutil/mesh_loader.h"

#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/bytes.h"

namespace gfxutil {
namespace {

// Only the importer of the asked format ever sees the bytes: each format's own signature
// is checked first, so assimp's other readers are never tried on outside data.
bool HasSignature(const uint8_t* p, size_t size, MeshFileFormat format) {
    switch (format) {
    case MeshFileFormat::X: return size >= 16 && std::memcmp(p, "xof ", 4) == 0;
    case MeshFileFormat::ThreeDS: return size >= 16 && p[0] == 0x4D && p[1] == 0x4D;
    case MeshFileFormat::Md2: return size >= 68 && std::memcmp(p, "IDP2", 4) == 0;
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
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c == '#' || (c == '/' && i + 1 < size && p[i + 1] == '/')) {
            inComment = true;
            continue;
        }
        if (c < '0' || c > '9') continue;
        const uint8_t before = p[i - 1];
        const bool partOfWord =
            std::isalnum(before) || before == '_' || before == '.' || before == '-' || before == '+';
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

// Walks the binary token stream: every counted token must fit in the bytes left.
std::string CheckBinaryX(const uint8_t* p, size_t size) {
    const size_t floatSize = std::memcmp(p + 12, "0064", 4) == 0 ? 8 : 4;
    size_t i = 16;
    while (i + 2 <= size) {
        const uint16_t token = bytes::Le16(p + i);
        i += 2;
        auto count = [&](size_t elementSize, uint64_t& n) {
            if (i + 4 > size) return false;
            n = bytes::Le32(p + i);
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
            if (HostileInteger(bytes::Le32(p + i), size)) return "a count larger than the file";
            i += 4;
            break;
        case 5:  // GUID
            i += 16;
            break;
        case 6:  // integer list
            if (!count(4, n)) return "an integer list past the end of the file";
            for (uint64_t k = 0; k < n; ++k, i += 4)
                if (HostileInteger(bytes::Le32(p + i), size)) return "a count larger than the file";
            break;
        case 7:  // float list
            if (!count(floatSize, n)) return "a float list past the end of the file";
            i += size_t(n) * floatSize;
            break;
        default:
            // Punctuation and keywords carry no data; anything else is not a token, and
            // assimp would read the bytes after it as a count.
            if (!((token >= 0x0a && token <= 0x14) || token == 0x1f || (token >= 0x28 && token <= 0x34)))
                return "not a binary .x token";
            break;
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
    if (m->GetTextureCount(aiTextureType_DIFFUSE) > 0 && m->GetTexture(aiTextureType_DIFFUSE, 0, &name) == AI_SUCCESS) {
        out.textureFile.assign(name.C_Str());
        // assimp's own placeholders ("$texture_dummy.bmp") and embedded textures ("*0")
        // name no file.
        if (!out.textureFile.empty() && (out.textureFile[0] == '$' || out.textureFile[0] == '*'))
            out.textureFile.clear();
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

// assimp itself, in this process.
bool ParseWithAssimp(const void* data, size_t size, MeshFileFormat format, MeshData& out, std::string& why) {
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, 65535);
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Undoes assimp's conversion to right-handed space, so positions, winding and
    // texture coordinates stay as the file has them.
    const unsigned flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices |
                           aiProcess_SplitLargeMeshes | aiProcess_SortByPType | aiProcess_ConvertToLeftHanded;
    const aiScene* scene = importer.ReadFileFromMemory(data, size, flags, Hint(format));
    if (!scene) {
        why = importer.GetErrorString();
        return false;
    }
    if (!scene->HasMeshes()) {
        why = "the file holds no mesh";
        return false;
    }
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) out.materials.push_back(ConvertMaterial(scene->mMaterials[i]));
    bool missingNormal = false;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        MeshPart part;
        if (!ConvertPart(scene->mMeshes[i], part, missingNormal)) continue;
        if (part.material >= out.materials.size()) part.material = 0;
        out.parts.push_back(std::move(part));
    }
    if (out.parts.empty()) {
        why = "the file holds no triangles";
        return false;
    }
    if (out.materials.empty()) out.materials.emplace_back();
    if (missingNormal) {
        for (MeshPart& part : out.parts) ComputeNormals(part);
        out.normalsGenerated = true;
    }
    return true;
}

// The parse result as bytes for the pipe from the reader process, and back. The reading
// side checks every length against what arrived.
struct Blob {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    void Put(const void* p, size_t n) {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    }
    void Put32(uint32_t v) { Put(&v, 4); }
    bool Get(void* p, size_t n) {
        if (n > bytes.size() - at) return false;
        std::memcpy(p, bytes.data() + at, n);
        at += n;
        return true;
    }
    bool Get32(uint32_t& v) { return Get(&v, 4); }
};

void Serialise(bool ok, const MeshData& d, const std::string& why, Blob& b) {
    b.Put32(ok ? 1 : 0);
    b.Put32(uint32_t(why.size()));
    b.Put(why.data(), why.size());
    b.Put32(uint32_t(d.materials.size()));
    for (const MeshMaterial& m : d.materials) {
        b.Put(m.diffuse, 16);
        b.Put(m.specular, 16);
        b.Put(m.emissive, 16);
        b.Put(&m.power, 4);
        b.Put32(uint32_t(m.textureFile.size()));
        b.Put(m.textureFile.data(), m.textureFile.size());
    }
    b.Put32(uint32_t(d.parts.size()));
    for (const MeshPart& p : d.parts) {
        b.Put32(p.material);
        b.Put32(uint32_t(p.vertices.size()));
        b.Put(p.vertices.data(), p.vertices.size() * sizeof(MeshPartVertex));
        b.Put32(uint32_t(p.indices.size()));
        b.Put(p.indices.data(), p.indices.size() * sizeof(uint16_t));
    }
    b.Put32(d.normalsGenerated ? 1 : 0);
}

bool Deserialise(Blob& b, bool& ok, MeshData& d, std::string& why) {
    uint32_t flag = 0, n = 0;
    if (!b.Get32(flag) || !b.Get32(n) || n > b.bytes.size()) return false;
    ok = flag == 1;
    why.resize(n);
    if (!b.Get(why.data(), n) || !b.Get32(n) || n > b.bytes.size()) return false;
    d.materials.resize(n);
    for (MeshMaterial& m : d.materials) {
        uint32_t len = 0;
        if (!b.Get(m.diffuse, 16) || !b.Get(m.specular, 16) || !b.Get(m.emissive, 16) || !b.Get(&m.power, 4) ||
            !b.Get32(len) || len > b.bytes.size())
            return false;
        m.textureFile.resize(len);
        if (!b.Get(m.textureFile.data(), len)) return false;
    }
    if (!b.Get32(n) || n > b.bytes.size()) return false;
    d.parts.resize(n);
    for (MeshPart& p : d.parts) {
        uint32_t count = 0;
        if (!b.Get32(p.material) || p.material >= d.materials.size() || !b.Get32(count) || count > 65536) return false;
        p.vertices.resize(count);
        if (!b.Get(p.vertices.data(), size_t(count) * sizeof(MeshPartVertex)) || !b.Get32(count) ||
            count > b.bytes.size())
            return false;
        p.indices.resize(count);
        if (!b.Get(p.indices.data(), size_t(count) * sizeof(uint16_t))) return false;
        for (uint16_t i : p.indices)
            if (i >= p.vertices.size()) return false;
    }
    return b.Get32(flag) && (d.normalsGenerated = flag == 1, true);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The reader process may not grow more than 1 GB past what it started with, so a count
// that asks for more fails inside assimp rather than exhausting the machine.
void LimitReaderMemory() {
    if (kSanitized) return;  // the sanitizers reserve address space of their own
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    if (pages <= 0) return;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
    rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

}  // namespace

bool LoadMeshFromMemory(const void* data, size_t size, MeshFileFormat format, MeshData& out, std::string* error) {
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

    // assimp's readers are not hardened against every damaged file (some dereference
    // null or size arrays from unchecked counts), so they run in a child process: a
    // crash or a refused allocation there becomes a failed load here.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return fail("cannot start the mesh reader");
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return fail("cannot start the mesh reader");
    }
    if (pid == 0) {
        close(fds[0]);
        LimitReaderMemory();
        MeshData parsed;
        std::string why;
        bool ok = false;
        try {
            ok = ParseWithAssimp(data, size, format, parsed, why);
        } catch (...) {
            ok = false;
            why = "the mesh reader ran out of memory";
        }
        Blob blob;
        Serialise(ok, parsed, why, blob);
        _exit(WriteAll(fds[1], blob.bytes.data(), blob.bytes.size()) ? 0 : 1);
    }
    close(fds[1]);
    Blob blob;
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        blob.bytes.insert(blob.bytes.end(), chunk, chunk + n);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("the mesh reader stopped on this file");
    bool ok = false;
    std::string why;
    if (!Deserialise(blob, ok, out, why)) return fail("the mesh reader's answer was cut short");
    if (!ok) return fail(why);
    return true;
}

}  // namespace gfxutil
