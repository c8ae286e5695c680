/*
 * Tests the mesh loader's .x path on text and binary files. The cases cover materials with one
 * part per material, positions and texture coordinates kept as stored, normals taken from the file
 * or generated, and frame transforms applied to positions. They also check that damaged,
 * truncated, oversized or foreign input fails with a reason. The BinaryX helper builds binary
 * input token by token, so each kind of damage can be aimed at a single field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gfxutil/image_codecs.h"
#include "platform/gfxutil/mesh_loader.h"
#include "tests/support/temp_dir.h"

namespace {

using gfxutil::MeshData;
using gfxutil::MeshFileFormat;

// Reads a file from the scene3d test data; a missing file fails the test and yields an empty
// vector.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(os::ReadWholeFile(kxtest::DataFile("scene3d/" + name), bytes));
    return bytes;
}

// Reads text as an .x file; the reason is filled in only when why is given.
bool Load(const std::string& text, MeshData& out, std::string* why = nullptr) {
    return gfxutil::LoadMeshFromMemory(text.data(), text.size(), MeshFileFormat::X, out, why);
}

TEST(MeshFile, TextXKeepsTheFilesSpaceWindingAndCoordinatesOnePartPerMaterial) {
    auto bytes = Fixture("two_materials.x");
    MeshData mesh;
    std::string why;
    ASSERT_TRUE(gfxutil::LoadMeshFromMemory(bytes.data(), bytes.size(), MeshFileFormat::X, mesh, &why)) << why;
    ASSERT_EQ(mesh.materials.size(), 2u);
    // The red first material has no texture, while the second names maps/blue.bmp and is half
    // transparent.
    EXPECT_FLOAT_EQ(mesh.materials[0].diffuse[0], 1);
    EXPECT_FLOAT_EQ(mesh.materials[0].power, 8);
    EXPECT_FLOAT_EQ(mesh.materials[0].specular[1], 0.5f);
    EXPECT_EQ(mesh.materials[0].textureFile, "");
    EXPECT_FLOAT_EQ(mesh.materials[1].diffuse[2], 1);
    EXPECT_FLOAT_EQ(mesh.materials[1].diffuse[3], 0.5f);
    EXPECT_FLOAT_EQ(mesh.materials[1].emissive[1], 0.25f);
    EXPECT_EQ(mesh.materials[1].textureFile, "maps/blue.bmp");

    ASSERT_EQ(mesh.parts.size(), 2u);
    const gfxutil::MeshPart& red = mesh.parts[0];
    EXPECT_EQ(red.material, 0u);
    ASSERT_EQ(red.indices.size(), 3u);
    // Face 0, 2, 1 of the file: (0,0,0), (0,1,0), (1,0,0), v as stored.
    const auto& v0 = red.vertices[red.indices[0]];
    const auto& v1 = red.vertices[red.indices[1]];
    const auto& v2 = red.vertices[red.indices[2]];
    EXPECT_FLOAT_EQ(v0.x, 0);
    EXPECT_FLOAT_EQ(v0.y, 0);
    EXPECT_FLOAT_EQ(v0.z, 0);
    EXPECT_FLOAT_EQ(v1.x, 0);
    EXPECT_FLOAT_EQ(v1.y, 1);
    EXPECT_FLOAT_EQ(v2.x, 1);
    EXPECT_FLOAT_EQ(v2.y, 0);
    EXPECT_FLOAT_EQ(v0.v, 1);
    EXPECT_FLOAT_EQ(v1.v, 0);
    EXPECT_FLOAT_EQ(v2.u, 1);
    // No normals in the file: computed, facing the viewer at -z.
    EXPECT_TRUE(mesh.normalsGenerated);
    for (const auto& part : mesh.parts)
        for (const auto& v : part.vertices) {
            EXPECT_FLOAT_EQ(v.nz, -1);
            EXPECT_FLOAT_EQ(v.nx, 0);
        }
    EXPECT_EQ(mesh.parts[1].material, 1u);
}

// One triangle whose third normal is inserted through %s; the frame matrix moves x by 5.
const char kOneTriangleWithNormals[] = R"(xof 0303txt 0032
Frame Root {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,5.0,0.0,0.0,1.0;; }
  Mesh Tri {
    3; 0;0;0;, 0;1;0;, 1;0;0;;
    1; 3;0,1,2;;
    MeshNormals { 3; 0;0;-1;, 0;0;-1;, %s;; 1; 3;0,1,2;; }
  }
}
)";

// The finished text is far below 1024 bytes; snprintf would cut a longer one rather than overrun.
std::string WithThirdNormal(const char* normal) {
    char text[1024];
    std::snprintf(text, sizeof text, kOneTriangleWithNormals, normal);
    return text;
}

TEST(MeshFile, FileNormalsAreKeptUnlessOneIsZeroAndFramesAreApplied) {
    MeshData mesh;
    // Given normals of (0, 0, -1) twice and (0, 1, 0), the loader keeps them, and the third shows
    // up as ny == 1.
    ASSERT_TRUE(Load(WithThirdNormal("0;1;0"), mesh));
    EXPECT_FALSE(mesh.normalsGenerated);
    ASSERT_EQ(mesh.parts.size(), 1u);
    bool sawUp = false;
    float minX = 1e9f;
    for (const auto& v : mesh.parts[0].vertices) {
        sawUp = sawUp || v.ny == 1;
        minX = std::min(minX, v.x);
    }
    EXPECT_TRUE(sawUp);
    EXPECT_FLOAT_EQ(minX, 5);  // the frame's translation is in the positions
    // No material in the file: one default material.
    EXPECT_EQ(mesh.materials.size(), 1u);

    // A single zero normal makes the loader generate every normal from the winding instead.
    ASSERT_TRUE(Load(WithThirdNormal("0;0;0"), mesh));
    EXPECT_TRUE(mesh.normalsGenerated);
    for (const auto& v : mesh.parts[0].vertices) {
        EXPECT_FLOAT_EQ(v.nz, -1);  // recomputed from the winding for every vertex
    }
}

TEST(MeshFile, DamagedAndForeignBytesGiveNoMeshAndAReason) {
    auto bytes = Fixture("two_materials.x");
    MeshData mesh;
    std::string why;
    // Cuts at 0, inside the 16-byte header and through the body. A cut may still parse, so a
    // reason is required only on failure, and on any outcome every index must name an existing
    // vertex.
    for (size_t cut : {size_t(0), size_t(10), size_t(16), size_t(200), bytes.size() / 2, bytes.size() - 30}) {
        why.clear();
        bool ok = gfxutil::LoadMeshFromMemory(bytes.data(), cut, MeshFileFormat::X, mesh, &why);
        if (!ok) {
            EXPECT_FALSE(why.empty()) << cut;
            EXPECT_TRUE(mesh.parts.empty());
        }
        for (const auto& part : mesh.parts)
            for (uint16_t i : part.indices) ASSERT_LT(i, part.vertices.size());
    }
    // Index 7 names a vertex the three-vertex mesh lacks.
    EXPECT_FALSE(Load("xof 0303txt 0032\nMesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n", mesh, &why));
    // A count of millions in a few bytes is refused before anything is sized from it.
    EXPECT_FALSE(Load("xof 0303txt 0032\nMesh M { 99999999; 0;0;0;;; }\n", mesh, &why));
    EXPECT_EQ(why, "a count larger than the file");
    EXPECT_FALSE(Load("xof 0303txt 0032\n", mesh, &why));
    EXPECT_FALSE(Load("not a mesh file at all, just text", mesh, &why));
    // The X signature is required even for bytes another format would read.
    EXPECT_FALSE(gfxutil::LoadMeshFromMemory("IDP2", 4, MeshFileFormat::X, mesh, &why));
    EXPECT_FALSE(gfxutil::LoadMeshFromMemory(nullptr, 0, MeshFileFormat::Md2, mesh, &why));
}

// A binary .x file built token by token: one triangle, no normals.
struct BinaryX {
    // Starts with the 16-byte binary header, and each writer below appends to it.
    std::vector<uint8_t> bytes;
    BinaryX() { Raw("xof 0303bin 0032"); }
    void Raw(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    // Values go in little-endian, low byte first.
    void U16(uint16_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void U32(uint32_t v) {
        bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    // A name token: token word 1, then a 32-bit length, then the characters without a terminator.
    void Name(const std::string& s) {
        U16(1);
        U32(uint32_t(s.size()));
        Raw(s);
    }
    void Ints(std::initializer_list<uint32_t> v) {
        U16(6);
        U32(uint32_t(v.size()));
        for (uint32_t x : v) U32(x);
    }
    // Each float is written as its 32-bit bit pattern, copied through memcpy.
    void Floats(std::initializer_list<float> v) {
        U16(7);
        U32(uint32_t(v.size()));
        for (float f : v) {
            uint32_t b;
            std::memcpy(&b, &f, 4);
            U32(b);
        }
    }
    // vertexCount goes in as the count, but nine floats for three positions always follow, so a
    // large count disagrees with the data; the face list holds one triangle 0, 1, 2.
    static BinaryX Triangle(uint32_t vertexCount = 3) {
        BinaryX x;
        x.Name("Mesh");
        x.U16(10);
        x.Ints({vertexCount});
        x.Floats({0, 0, 0, 0, 1, 0, 1, 0, 0});
        x.Ints({1, 3, 0, 1, 2});
        x.U16(11);
        return x;
    }
};

TEST(MeshFile, AFileThatCrashesTheReaderIsAFailedLoad) {
    // A damaged material list that makes assimp dereference null.
    auto bytes = Fixture("assimp_crash.x");
    MeshData mesh;
    std::string why;
    EXPECT_FALSE(gfxutil::LoadMeshFromMemory(bytes.data(), bytes.size(), MeshFileFormat::X, mesh, &why));
    // The reader's failure becomes a plain failed load with this reason, and the parts stay empty.
    EXPECT_EQ(why, "the mesh reader stopped on this file");
    EXPECT_TRUE(mesh.parts.empty());
    // And the next file reads as usual.
    auto good = Fixture("two_materials.x");
    EXPECT_TRUE(gfxutil::LoadMeshFromMemory(good.data(), good.size(), MeshFileFormat::X, mesh, &why)) << why;
}

TEST(MeshFile, BinaryXReadsLikeText) {
    BinaryX x = BinaryX::Triangle();
    MeshData mesh;
    std::string why;
    ASSERT_TRUE(gfxutil::LoadMeshFromMemory(x.bytes.data(), x.bytes.size(), MeshFileFormat::X, mesh, &why)) << why;
    ASSERT_EQ(mesh.parts.size(), 1u);
    ASSERT_EQ(mesh.parts[0].vertices.size(), 3u);
    EXPECT_TRUE(mesh.normalsGenerated);
    EXPECT_FLOAT_EQ(mesh.parts[0].vertices[0].nz, -1);
}

TEST(MeshFile, BinaryTokensPastTheEndOrHugeCountsAreRefused) {
    MeshData mesh;
    std::string why;
    BinaryX huge = BinaryX::Triangle(0x7FFFFFFF);
    EXPECT_FALSE(gfxutil::LoadMeshFromMemory(huge.bytes.data(), huge.bytes.size(), MeshFileFormat::X, mesh, &why));
    EXPECT_EQ(why, "a count larger than the file");
    BinaryX x = BinaryX::Triangle();
    // Every cut from the end of the header onward, in steps of 3, leaves some token or list
    // incomplete, and each must fail.
    for (size_t cut = 16; cut < x.bytes.size(); cut += 3) {
        EXPECT_FALSE(gfxutil::LoadMeshFromMemory(x.bytes.data(), cut, MeshFileFormat::X, mesh, &why)) << cut;
    }
    // A float list claiming more elements than the bytes left.
    BinaryX lying;
    lying.Name("Mesh");
    lying.U16(10);
    lying.Ints({3});
    lying.U16(7);
    // 2^30 floats would need 4 GiB, far more than the bytes that follow.
    lying.U32(1u << 30);
    EXPECT_FALSE(gfxutil::LoadMeshFromMemory(lying.bytes.data(), lying.bytes.size(), MeshFileFormat::X, mesh, &why));
    EXPECT_EQ(why, "a float list past the end of the file");
    // A word that is no token: assimp would take the bytes after it as a count.
    BinaryX stray;
    stray.Name("Mesh");
    stray.U16(10);
    stray.U16(0);
    stray.U32(0x34360000u);
    EXPECT_FALSE(gfxutil::LoadMeshFromMemory(stray.bytes.data(), stray.bytes.size(), MeshFileFormat::X, mesh, &why));
    EXPECT_EQ(why, "not a binary .x token");
    // A compressed-format header followed by zeros is refused.
    std::string zipped = "xof 0303tzip0032" + std::string(64, '\0');
    EXPECT_FALSE(Load(zipped, mesh, &why));
}

}  // namespace
