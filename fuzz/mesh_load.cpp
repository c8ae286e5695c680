// Outside bytes as a mesh file. The first byte picks the format, so every reader is
// reached even where the signature is damaged; what loads must be internally consistent.
#include <cstddef>
#include <cstdint>

#include "platform/gfxutil/mesh_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const gfxutil::MeshFileFormat kFormats[] = {gfxutil::MeshFileFormat::X, gfxutil::MeshFileFormat::X,
                                                       gfxutil::MeshFileFormat::ThreeDS, gfxutil::MeshFileFormat::Md2};
    gfxutil::MeshData mesh;
    if (!gfxutil::LoadMeshFromMemory(data + 1, size - 1, kFormats[data[0] & 3], mesh, nullptr)) return 0;
    for (const auto& part : mesh.parts) {
        if (part.material >= mesh.materials.size() || part.indices.size() % 3 != 0) __builtin_trap();
        for (uint16_t i : part.indices)
            if (i >= part.vertices.size()) __builtin_trap();
    }
    return 0;
}
