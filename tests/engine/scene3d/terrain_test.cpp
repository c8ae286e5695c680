// Terrains on a running engine: loading height and light maps from bitmap files (with the
// sizes checked), heights and hits through the handle functions, textures, culled drawing.
#include <cmath>

#include "engine/scene3d/camera_internal.h"
#include "engine/scene3d/terrain_internal.h"
#include "engine/scene3d/terrain_record.h"
#include "platform/gfx/pipeline3d/pipeline3d.h"
#include "tests/engine/scene3d/scene_fixture.h"

namespace kxtest {
namespace {

class TerrainTest : public SceneTest {
protected:
    // Height-map pixel (x, row from the top) has blue (x + 2 * row) & 255.
    std::string HeightMap(const std::string& name, uint32_t side = 512) {
        return WritePicture(name, side, side, [](uint32_t x, uint32_t y) { return 0xFF000000u | ((x + 2 * y) & 255); });
    }
    static uint8_t SampleAt(uint32_t x, uint32_t z) { return uint8_t((x + 2 * (511 - z)) & 255); }
    static Terrain& TerrainOf(int32_t handle) { return *World().terrains.Find(handle); }
};

TEST_F(TerrainTest, HeightAtTheCentreIsSample256AndWraps) {
    int32_t t = LoadTerrain(HeightMap("h.bmp").c_str(), "white", 256, 0.5f);
    ASSERT_NE(t, 0);
    EXPECT_FLOAT_EQ(GetTerrainHeight(t, 0, 0), 0.5f * SampleAt(256, 256));
    // x = 256 cells is column 512, read as column 0 (and its neighbour 1).
    EXPECT_FLOAT_EQ(GetTerrainHeight(t, 256, 0), 0.5f * SampleAt(0, 256));
    EXPECT_FLOAT_EQ(GetTerrainHeight(t, 256.5f, 0), 0.5f * (SampleAt(0, 256) + SampleAt(1, 256)) / 2);
    EXPECT_EQ(GetTerrainHeight(t + 1, 0, 0), 0.0f);
}

TEST_F(TerrainTest, WhiteLightMapGivesWhiteVerticesAndALightMapGivesGreys) {
    std::string heights = HeightMap("h.bmp");
    int32_t white = LoadTerrain(heights.c_str(), "white", 256, 1);
    const TerrainNode* leaf = &TerrainOf(white).root;
    while (!leaf->IsLeaf()) leaf = leaf->children[0].get();
    for (const ColouredVertex& v : leaf->vertices) ASSERT_EQ(v.diffuse, 0xFFFFFFFFu);

    std::string light = WritePicture("l.bmp", 256, 256, [](uint32_t, uint32_t) { return 0xFF000040u; });
    int32_t lit = LoadTerrain(heights.c_str(), light.c_str(), 256, 1);
    leaf = &TerrainOf(lit).root;
    while (!leaf->IsLeaf()) leaf = leaf->children[0].get();
    EXPECT_EQ(leaf->vertices[0].diffuse, 0xFF404040u);
    ASSERT_NE(leaf->vertexBuffer, nullptr);
}

TEST_F(TerrainTest, WrongSizesMissingFilesAndBadScalesAreRefusedOrUnlit) {
    EXPECT_EQ(LoadTerrain(HeightMap("small.bmp", 256).c_str(), "white", 256, 1), 0);
    EXPECT_EQ(LoadTerrain(dir.file("none.bmp").c_str(), "white", 256, 1), 0);
    EXPECT_EQ(LoadTerrain(Solid("notbmp.png", 0xFFFFFFFFu, 512).c_str(), "white", 256, 1), 0);
    EXPECT_EQ(LoadTerrain(HeightMap("h.bmp").c_str(), "white", 0, 1), 0);
    // A light map of the wrong size leaves the terrain unlit rather than refused.
    std::string light = WritePicture("l.bmp", 128, 128, [](uint32_t, uint32_t) { return 0xFF000040u; });
    int32_t t = LoadTerrain(dir.file("h.bmp").c_str(), light.c_str(), 256, 1);
    ASSERT_NE(t, 0);
    EXPECT_EQ(TerrainOf(t).root.children[0]->children[0]->children[0]->children[0]->children[0]->vertices[5].diffuse,
              0xFFFFFFFFu);
    EXPECT_EQ(CreateFlatTerrain(-1), 0);
}

TEST_F(TerrainTest, SegmentsHitFromAboveAndMissAbove) {
    int32_t t = CreateFlatTerrain(512);
    ASSERT_NE(t, 0);
    EXPECT_FLOAT_EQ(GetTerrainHeight(t, 17, -40), 0.0f);
    const float above[3] = {10, 5, 20}, below[3] = {10, -5, 20}, aside[3] = {60, 5, -30};
    EXPECT_TRUE(TerrainSegmentHit(t, above, below));
    EXPECT_FALSE(TerrainSegmentHit(t, above, aside));
    EXPECT_FALSE(TerrainSegmentHit(t, above, nullptr));
    FreeTerrain(t);
    EXPECT_FALSE(TerrainSegmentHit(t, above, below));
    EXPECT_EQ(CreateFlatTerrain(1), t);  // the freed handle is taken again
}

TEST_F(TerrainTest, TexturesLoadAndTheSecondLoadsStatusIsReturned) {
    int32_t t = CreateFlatTerrain(256);
    std::string colour = Solid("c.bmp", 0xFF20C040u, 16), detail = Solid("d.bmp", 0xFFFFFFFFu, 16);
    EXPECT_EQ(SetTerrainTextures(t, colour.c_str(), detail.c_str()), 1);
    EXPECT_NE(TerrainOf(t).colourTexture, nullptr);
    EXPECT_EQ(SetTerrainTextures(t, colour.c_str(), dir.file("missing.bmp").c_str()), 0);
    EXPECT_NE(TerrainOf(t).colourTexture, nullptr);
    EXPECT_EQ(TerrainOf(t).detailTexture, nullptr);
}

TEST_F(TerrainTest, CameraLookingAwayDrawsNothingAndOneOverTheMiddleDrawsPatches) {
    int32_t t = CreateFlatTerrain(256);
    SetTerrainTextures(t, Solid("c.bmp", 0xFF20C040u, 16).c_str(), Solid("d.bmp", 0xFFFFFFFFu, 16).c_str());
    int32_t cam = CreateCamera();
    // Above the culling box (a flat terrain's reaches 512 high), looking up.
    SetEntityPosition(cam, 0, 600, 0);
    PointEntity(cam, 0, 700, 10);
    RenderWorld();
    ClearFrame();
    DrawTerrain(t);
    EXPECT_EQ(LastTerrainPatchCount(), 0);
    EXPECT_EQ(Pixel(80, 100), 0u);

    SetEntityPosition(cam, 0, 20, 0);
    PointEntity(cam, 0, 0, 100);
    RenderWorld();
    ClearFrame();
    DrawTerrain(t);
    EXPECT_GT(LastTerrainPatchCount(), 0);
    EXPECT_LT(LastTerrainPatchCount(), 1024);
    EXPECT_EQ(Pixel(80, 110), 0x20C040u);  // colour texture x white light x white detail
    EXPECT_EQ(Pixel(80, 5), 0u);           // sky above the horizon stays clear
}

// The terrain's own set-up (colour and detail textures mip-mapped and filtered, the light
// map in the vertex colours, blended, depth tested) drawn by the fast spans and by the
// general one: the same picture to the bit, near and far, with patches hiding each other.
TEST_F(TerrainTest, FastSpansDrawTheSamePicturesAsTheGeneralSpan) {
    std::string heights = WritePicture("hills.bmp", 512, 512, [](uint32_t x, uint32_t y) {
        double v = 0.5 + 0.3 * std::sin(x * 6.2831853 / 96) * std::cos(y * 6.2831853 / 80);
        return 0xFF000000u | uint32_t(v * 255) * 0x010101u;
    });
    std::string light = WritePicture("light.bmp", 256, 256, [](uint32_t x, uint32_t y) {
        return 0xFF000000u | (120 + (x * 3 + y * 5) % 136) * 0x010101u;
    });
    int32_t t = LoadTerrain(heights.c_str(), light.c_str(), 1024, 0.6f);
    ASSERT_NE(t, 0);
    SetTerrainTextures(
        t,
        WritePicture("c.bmp", 128, 128, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 17 | y << 9 | 40u; })
            .c_str(),
        WritePicture("d.bmp", 32, 32, [](uint32_t x, uint32_t y) {
            return 0xFF000000u | (200 + (x ^ y) % 56) * 0x010101u;
        }).c_str());
    int32_t cam = CreateCamera();
    SetProjection(1, 2000);
    struct View {
        float height, lookX, lookZ;  // above the middle, looking at a point on the ground
    };
    for (const View& view : {View{40, 0, 200}, View{8, 150, 60}, View{200, -100, -150}}) {
        SCOPED_TRACE(view.height);
        float ground = GetTerrainHeight(t, 0, 0);
        SetEntityPosition(cam, 0, ground + view.height, 0);
        PointEntity(cam, view.lookX, ground, view.lookZ);
        RenderWorld();
        Picture pictures[2];
        for (bool fast : {true, false}) {
            gfx::test::UseSpecialisedSpans3D(fast);
            ClearFrame();
            DrawTerrain(t);
            pictures[fast] = BackBufferPicture(0, 0, 160, 120);
        }
        gfx::test::UseSpecialisedSpans3D(true);
        EXPECT_GT(LastTerrainPatchCount(), 0);
        int covered = 0;
        for (uint32_t p : pictures[1].pixels) covered += (p & 0xFFFFFFu) != 0;
        EXPECT_GT(covered, 160 * 120 / 3);
        ASSERT_EQ(pictures[1].pixels, pictures[0].pixels);
    }
}

}  // namespace
}  // namespace kxtest
