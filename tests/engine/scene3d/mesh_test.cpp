// Meshes on a running engine: the built shapes, .x loading with materials and textures,
// the texture cache's counting, copies, scaling and the mesh-wide material operations.
#include <cmath>
#include <filesystem>

#include "engine/scene3d/texture_cache.h"
#include "tests/engine/scene3d/scene_fixture.h"

namespace kxtest {
namespace {

using MeshTest = SceneTest;

TEST_F(MeshTest, SphereAndCubeAsBuilt) {
    int32_t sphere = CreateSphere(8, 0);
    ASSERT_NE(sphere, 0);
    Mesh& s = MeshOf(sphere);
    ASSERT_EQ(s.surfaces.size(), 1u);
    EXPECT_EQ(s.surfaces[0]->vertexCount, 81u);
    EXPECT_EQ(s.surfaces[0]->indexCount, 144u);
    EXPECT_EQ(s.surfaces[0]->primitiveCount, 142u);
    EXPECT_EQ(s.surfaces[0]->primitiveType, 5u);
    // The entity radius comes from the unit-sphere vertices.
    EXPECT_NEAR(s.radius, 1.0f, 1e-5f);
    EXPECT_STREQ(GetEntityName(sphere).Text(), "Sphere");
    // A built shape starts with an ambient of 1 and a power of 0.
    EXPECT_EQ(s.surfaces[0]->material.ambient.r, 1.0f);
    EXPECT_EQ(s.surfaces[0]->material.power, 0.0f);

    // The sphere is passed as parent, so the cube's parentMatrix points at the sphere's matrix.
    int32_t cube = CreateCube(sphere);
    Mesh& c = MeshOf(cube);
    // The entity radius is half the side, while the surface keeps √3 / 2 from its vertices.
    EXPECT_FLOAT_EQ(GetEntityRadius(cube), 0.5f);  // not the corner distance
    EXPECT_NEAR(c.surfaces[0]->radius, 0.8660254f, 1e-5f);
    EXPECT_EQ(ReadSurfaceVertices(*c.surfaces[0]).size(), 24u);
    EXPECT_EQ(c.parentMatrix, &s.matrix);
    EXPECT_STREQ(GetEntityName(cube).Text(), "Cube");
}

TEST_F(MeshTest, UnknownUnreadableAndForeignFilesGiveMeshesWithoutSurfaces) {
    // The extension is tested without regard to case; the name is kept upper-cased.
    std::string md2 = WriteText("model.md2", "not really a model");
    // Content that is not a valid model still yields a handle.
    int32_t h = LoadMesh(md2.c_str(), 0);
    ASSERT_NE(h, 0);
    EXPECT_TRUE(MeshOf(h).surfaces.empty());
    std::string name = GetEntityName(h).Text();
    EXPECT_EQ(name.substr(name.size() - 9), "MODEL.MD2");
    // A foreign extension, a file that does not exist and a truncated .x file all yield an entity
    // with no surfaces and a radius of 0.
    for (const std::string& file : {WriteText("thing.obj", "v 0 0 0"), dir.file("missing.x"),
                                    WriteText("cut.x", "xof 0303txt 0032\nMesh M { 3; 0;0;0;, 1;")}) {
        int32_t m = LoadMesh(file.c_str(), 0);
        ASSERT_NE(m, 0) << file;
        EXPECT_TRUE(MeshOf(m).surfaces.empty()) << file;
        EXPECT_EQ(GetEntityRadius(m), 0.0f);
    }
}

// A one-triangle .md2 file: header, texture coordinates, triangle, one frame, an empty
// command list.
std::string OneTriangleMd2() {
    std::string b = "IDP2";
    auto i32 = [&](int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto i16 = [&](int16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    auto f32 = [&](float v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    // Each frame has 40 header bytes (scale, translate and a 16-byte name) plus 4 bytes for each
    // of the 3 vertices.
    const int32_t frameSize = 40 + 4 * 3;
    // The version and counts come first, then the offsets. With no skins, skins and texture
    // coordinates both start at 68, right after the magic and the 16 integers. Twelve bytes of
    // coordinates put the triangle at 80, and its twelve bytes put the frame at 92. The command
    // list follows the frame and is 4 bytes long.
    for (int32_t v : {8, 64, 64, frameSize, 0, 3, 3, 1, 1, 1, 68, 68, 80, 92, 92 + frameSize, 96 + frameSize}) i32(v);
    // Texture coordinates in skin pixels: (0,0), (0,64), (64,0).
    for (int16_t v : {0, 0, 0, 64, 64, 0}) i16(v);
    // The triangle's vertex indices and then its texture-coordinate indices.
    for (int16_t v : {0, 1, 2, 0, 1, 2}) i16(v);
    for (float v : {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}) f32(v);
    b += std::string("frame1") + std::string(10, '\0');
    // Three bytes of position and one normal byte per vertex. With scale 1 this gives (0,0,0),
    // (10,0,0) and (0,10,0).
    for (int v : {0, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0, 0}) b += char(v);
    i32(0);
    return b;
}

TEST_F(MeshTest, Md2FilesLoadThroughTheSameReader) {
    int32_t h = LoadMesh(WriteText("tri.MD2", OneTriangleMd2()).c_str(), 0);
    Mesh& m = MeshOf(h);
    ASSERT_EQ(m.surfaces.size(), 1u);
    EXPECT_EQ(m.surfaces[0]->vertexCount, 3u);
    EXPECT_EQ(m.surfaces[0]->primitiveCount, 1u);
    EXPECT_EQ(m.surfaces[0]->textures[0], nullptr);  // no skin: assimp's placeholder is no file
    // The vertices at (10,0,0) and (0,10,0) lie 10 from the origin.
    EXPECT_NEAR(GetEntityRadius(h), 10.0f, 1e-4f);
}

// Face 0 uses material 0 and face 1 uses material 1, so the quad loads as two surfaces with one
// triangle each.
const char kTexturedQuad[] = R"(xof 0303txt 0032
Mesh Quad {
  4; 0.0;0.0;0.0;, 3.0;0.0;0.0;, 0.0;4.0;0.0;, 3.0;4.0;0.0;;
  2; 3;0,2,1;, 3;1,2,3;;
  MeshMaterialList { 2; 2; 0, 1;;
    Material Plain { 0.5;0.25;1.0;1.0;; 6.0; 0.1;0.2;0.3;; 0.0;0.0;0.0;; }
    Material Glass { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "art\\glass.png"; } }
  }
  MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 0.0;0.0;, 1.0;0.0;; }
}
)";

TEST_F(MeshTest, XMaterialsTexturesAndAlphaDetection) {
    // The Glass material names art\\glass.png, so the picture is written under art in the folder
    // that holds quad.x.
    std::filesystem::create_directories(dir.path() / "art");
    // One texel of alpha 254 is enough to mark the surface as transparent.
    WritePicture("art/glass.png", 4, 4,
                 [](uint32_t x, uint32_t y) { return x == 3 && y == 2 ? 0xFE00FF00u : 0xFF00FF00u; });
    int32_t h = LoadMesh(WriteText("quad.x", kTexturedQuad).c_str(), 0);
    Mesh& m = MeshOf(h);
    ASSERT_EQ(m.surfaces.size(), 2u);
    const Surface& plain = *m.surfaces[0];
    const Surface& glass = *m.surfaces[1];
    // The face colour 0.5, 0.25, 1, 1 becomes the diffuse colour.
    EXPECT_FLOAT_EQ(plain.material.diffuse.g, 0.25f);
    EXPECT_FLOAT_EQ(plain.material.ambient.g, 0.25f);  // ambient = diffuse
    EXPECT_FLOAT_EQ(plain.material.specular.b, 0.3f);
    EXPECT_FLOAT_EQ(plain.material.power, 6.0f);
    EXPECT_EQ(plain.textures[0], nullptr);
    EXPECT_EQ(plain.textureCount, 0u);
    EXPECT_EQ(plain.hasAlpha, 0);
    ASSERT_NE(glass.textures[0], nullptr);
    EXPECT_EQ(glass.textureCount, 1u);
    EXPECT_EQ(glass.hasAlpha, 1);
    EXPECT_EQ(glass.primitiveType, 4u);
    EXPECT_EQ(glass.primitiveCount, 1u);
    EXPECT_NEAR(GetEntityRadius(h), 5.0f, 1e-5f);  // the (3, 4, 0) corner

    // A second load shares the texture; freeing both meshes gives it back.
    int32_t again = LoadMesh((dir.file("quad.x")).c_str(), 0);
    gfx::Texture* texture = glass.textures[0];
    EXPECT_EQ(MeshOf(again).surfaces[1]->textures[0], texture);
    // Each surface stage that holds the texture counts one use.
    EXPECT_EQ(CachedTextureUses(texture), 2);
    FreeEntity(h);
    EXPECT_EQ(CachedTextureUses(texture), 1);
    FreeEntity(again);
    EXPECT_EQ(CachedTextureUses(texture), 0);
    // Once the last use is gone, the cache also drops the name entry.
    EXPECT_TRUE(World().textures.byName.empty());
}

TEST_F(MeshTest, TexturePathTakesTheFilePartOfTheNameAndMissingTexturesLeaveTheStageEmpty) {
    std::filesystem::create_directories(dir.path() / "textures");
    WritePicture("textures/glass.png", 2, 2, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    // Only glass.png, the file part of the material's name, is looked up in this folder.
    SetTexturePath((dir.file("textures") + "/").c_str());
    Mesh& found = MeshOf(LoadMesh(WriteText("quad.x", kTexturedQuad).c_str(), 0));
    ASSERT_NE(found.surfaces[1]->textures[0], nullptr);
    EXPECT_EQ(found.surfaces[1]->hasAlpha, 0);  // every texel opaque
    SetTexturePath("");
    // With no texture path set and nothing under art, the stage stays empty, yet both surfaces
    // still load.
    Mesh& missing = MeshOf(LoadMesh(dir.file("quad.x").c_str(), 0));  // art/glass.png does not exist
    ASSERT_EQ(missing.surfaces.size(), 2u);
    EXPECT_EQ(missing.surfaces[1]->textures[0], nullptr);
}

TEST_F(MeshTest, SetEntityTextureCountsUsesAndModeTwoClearsTheStageButNotTheCount) {
    std::string red = Solid("red.png", 0xFFFF0000u);
    int32_t cube = CreateCube(0);
    // The third argument is the stage and the fourth the mode.
    SetEntityTexture(cube, red.c_str(), 0, 0);
    Surface& s = *MeshOf(cube).surfaces[0];
    gfx::Texture* t = s.textures[0];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s.textureCount, 1u);
    SetEntityTexture(cube, red.c_str(), 1, 1);
    EXPECT_EQ(s.textureCount, 2u);
    EXPECT_EQ(s.textureModes[1], 1u);
    // One use for each of the two stages.
    EXPECT_EQ(CachedTextureUses(t), 2);
    // Replacing a stage's texture does not count a new stage.
    SetEntityTexture(cube, red.c_str(), 0, 0);
    EXPECT_EQ(s.textureCount, 2u);
    EXPECT_EQ(CachedTextureUses(t), 2);

    int32_t copy = CopyEntity(cube);
    // The copy takes its own uses for both stages, giving 2 + 2.
    EXPECT_EQ(CachedTextureUses(t), 4);
    // Calls with an empty name empty the stage and give back its use. Stage 1's mode drops to 0,
    // but textureCount stays at 2.
    SetEntityTexture(cube, "", 0, 2);
    SetEntityTexture(cube, "", 1, 7);
    EXPECT_EQ(s.textures[0], nullptr);
    EXPECT_EQ(s.textures[1], nullptr);
    EXPECT_EQ(s.textureModes[1], 0u);
    EXPECT_EQ(s.textureCount, 2u);
    EXPECT_EQ(CachedTextureUses(t), 2);
    FreeEntity(copy);
    // The copy held the last two uses.
    EXPECT_EQ(CachedTextureUses(t), 0);
    // Stages other than 0 and 1 are ignored.
    SetEntityTexture(cube, red.c_str(), 2, 0);
    EXPECT_EQ(s.textureCount, 2u);
}

TEST_F(MeshTest, CopyHasItsOwnBuffersWithBothStreamsAndTheSourcesPlace) {
    int32_t cube = CreateCube(0);
    SetEntityPosition(cube, 1, 2, 3);
    // A 90° turn about y swings the z axis onto +x, as the copy shows.
    TurnEntity(cube, 0, 90, 0, 0);
    UpdateEntity(cube);
    int32_t copy = CopyEntity(cube);
    Mesh& a = MeshOf(cube);
    Mesh& b = MeshOf(copy);
    ASSERT_EQ(b.surfaces.size(), 1u);
    // The copy gets its own vertex buffer, so scaling it below cannot move the source's vertices.
    EXPECT_NE(b.surfaces[0]->vertexBuffers[0], a.surfaces[0]->vertexBuffers[0]);
    ASSERT_NE(b.surfaces[0]->vertexBuffers[1], nullptr);
    EXPECT_EQ(b.position.z, 3.0f);
    EXPECT_NEAR(b.axisZ.x, 1.0f, 1e-5f);
    EXPECT_EQ(b.radius, 0.5f);
    EXPECT_STREQ(GetEntityName(copy).Text(), "Cube");
    // Scaling the copy leaves the source as it was.
    ScaleMesh(copy, 2, 2, 2);
    EXPECT_FLOAT_EQ(ReadSurfaceVertices(*a.surfaces[0])[0].x, -0.5f);
    EXPECT_FLOAT_EQ(ReadSurfaceVertices(*b.surfaces[0])[0].x, -1.0f);
    // Handle 0 copies to nothing.
    EXPECT_EQ(CopyEntity(0), 0);
}

TEST_F(MeshTest, ScalingTwoTwoMinusTwoTurnsEveryFaceInward) {
    int32_t cube = CreateCube(0);
    // Mirroring z reverses the handedness, so every triangle's winding now faces inward.
    ScaleMesh(cube, 2, 2, -2);
    Mesh& m = MeshOf(cube);
    const Surface& s = *m.surfaces[0];
    std::vector<MeshVertex> v = ReadSurfaceVertices(s);
    // After scaling, each corner sits at (±1, ±1, ±1), √3 from the centre; the 0.5 half-side no
    // longer applies.
    EXPECT_NEAR(m.radius, std::sqrt(3.0f), 1e-5f);  // the largest vertex distance, not 0.5 any more
    EXPECT_NEAR(s.radius, std::sqrt(3.0f), 1e-5f);
    // Scaling leaves the index buffer alone, so the builder's indices still describe it.
    const std::vector<uint16_t> indices = BuildCubeGeometry().indices;  // what the buffer holds
    for (size_t t = 0; t < indices.size(); t += 3) {
        const MeshVertex &a = v[indices[t]], &b = v[indices[t + 1]], &c = v[indices[t + 2]];
        const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        // This is three times the centroid; the factor does not change the sign of the dot
        // product.
        const float centre[3] = {a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z};
        EXPECT_LT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0.0f) << "triangle " << t / 3;
    }
    // Normals are left as they were.
    EXPECT_FLOAT_EQ(v[0].ny, 1.0f);
}

TEST_F(MeshTest, MaterialOperationsReachEverySurface) {
    Mesh& m = MeshOf(LoadMesh(WriteText("quad.x", kTexturedQuad).c_str(), 0));
    // The quad has two surfaces, and the loop below checks that each one took the colour, alpha
    // and power.
    m.SetColor(0.5f, 0.25f, 0.125f);
    m.SetAlpha(0.5f);
    m.SetPower(12);
    for (const Surface* s : m.surfaces) {
        EXPECT_FLOAT_EQ(s->material.specular.b, 0.125f);
        EXPECT_FLOAT_EQ(s->material.ambient.r, 0.5f);
        EXPECT_FLOAT_EQ(s->material.diffuse.a, 0.5f);
        EXPECT_FLOAT_EQ(s->material.emissive.r, 0.0f);
        EXPECT_FLOAT_EQ(s->material.power, 12.0f);
    }
}

TEST_F(MeshTest, MaterialOperationsByHandleReachThatMeshOnly) {
    int32_t quad = LoadMesh(WriteText("quad.x", kTexturedQuad).c_str(), 0);
    int32_t cube = CreateCube(0);
    SetMeshColor(quad, 0.5f, 0.25f, 0.125f);
    SetMeshAlpha(quad, 0.5f);
    SetMeshPower(quad, 12);
    // Ensures the loop below checks at least one surface.
    ASSERT_FALSE(MeshOf(quad).surfaces.empty());
    for (const Surface* s : MeshOf(quad).surfaces) {
        EXPECT_FLOAT_EQ(s->material.diffuse.g, 0.25f);
        EXPECT_FLOAT_EQ(s->material.specular.b, 0.125f);
        EXPECT_FLOAT_EQ(s->material.diffuse.a, 0.5f);
        EXPECT_FLOAT_EQ(s->material.power, 12.0f);
    }
    // Handles of no mesh: nothing, a camera, a light, a freed slot.
    int32_t camera = CreateCamera(), light = CreateLight(2), freed = CreateSphere(4, 0);
    FreeEntity(freed);
    // Zero, negative and out-of-range handles are included as well; none of these calls may change
    // a mesh.
    for (int32_t h : {0, -1, camera, light, freed, 999}) {
        SetMeshColor(h, 0.1f, 0.1f, 0.1f);
        SetMeshAlpha(h, 0.1f);
        SetMeshPower(h, 3);
    }
    const Surface& c = *MeshOf(cube).surfaces[0];
    EXPECT_FLOAT_EQ(c.material.diffuse.r, 1.0f) << "the other mesh keeps its white";
    EXPECT_FLOAT_EQ(c.material.diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(c.material.power, 0.0f);
    // The quad keeps its 12; the later power of 3 went to no mesh.
    EXPECT_FLOAT_EQ(MeshOf(quad).surfaces[0]->material.power, 12.0f);
}

}  // namespace
}  // namespace kxtest
