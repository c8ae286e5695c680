// The demo's kind of scene, small, from two camera positions, against golden pictures:
// a lit height-map terrain with colour and detail textures under a sky sphere, a loaded
// .x quad, lit shapes, a glowing billboard and a glass cube drawn in the alpha pass.
// KX_UPDATE_GOLDENS=1 rewrites the pictures (look at them before committing). The scene is
// compared with a small allowance (1% of the pixels), so that a change of the
// rasteriser's edge rules does not read as a scene fault; a missing or misplaced object
// changes far more. Drawn on more threads, the scene must not change by a bit.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/gfx/pipeline3d/workers3d.h"
#include "tests/engine/scene3d/scene_fixture.h"

namespace kxtest {
namespace {

class SceneGoldenTest : public SceneTest {
protected:
    void BuildScene() {
        std::string heights = WritePicture("heights.bmp", 512, 512, [](uint32_t x, uint32_t y) {
            double v = 0.5 + 0.3 * std::sin(x * 6.2831853 / 128) * std::cos(y * 6.2831853 / 160);
            uint32_t g = uint32_t(v * 255);
            return 0xFF000000u | g * 0x010101u;
        });
        std::string light = WritePicture("light.bmp", 256, 256, [](uint32_t x, uint32_t y) {
            uint32_t g = 150 + ((x / 32 + y / 32) & 1) * 100;
            return 0xFF000000u | g * 0x010101u;
        });
        std::string colour = WritePicture("colour.bmp", 64, 64, [](uint32_t x, uint32_t y) {
            return 0xFF000000u | (60 + x * 2) << 16 | (120 + y) << 8 | 40u;
        });
        std::string detail = WritePicture(
            "detail.bmp", 16, 16, [](uint32_t x, uint32_t y) { return ((x + y) & 1) ? 0xFFFFFFFFu : 0xFFD8D8D8u; });
        terrain = LoadTerrain(heights.c_str(), light.c_str(), 512, 0.2f);
        ASSERT_NE(terrain, 0);
        SetTerrainTextures(terrain, colour.c_str(), detail.c_str());

        camera = CreateCamera();
        SetProjection(1, 1000);
        RenderWorld();
        SetSkySphere(WritePicture("sky.png", 32, 16,
                                  [](uint32_t, uint32_t y) {
                                      return 0xFF000000u | (90 + y * 8) << 16 | (130 + y * 6) << 8 | 230u;
                                  })
                         .c_str(),
                     12);
        int32_t sun = CreateDefaultLight();
        SetEntityPosition(sun, -0.5f, -1, 0.6f);
        SetAmbientLight(60, 60, 70);

        ground = GetTerrainHeight(terrain, 0, 0);
        quad = LoadMesh(DataFile("scene3d/two_materials.x").c_str(), 0);
        ScaleMesh(quad, 8, 8, 8);
        SetEntityPosition(quad, -4, ground + 2, 10);
        sphere = CreateSphere(16, 0);
        ScaleMesh(sphere, 3, 3, 3);
        FindMesh(sphere)->SetColor(0.9f, 0.2f, 0.2f);
        SetEntityPosition(sphere, 8, ground + 5, 14);
        cube = CreateCube(0);
        ScaleMesh(cube, 4, 4, 4);
        FindMesh(cube)->SetColor(0.2f, 0.4f, 0.9f);
        TurnEntity(cube, 0, 30, 0, 0);
        SetEntityPosition(cube, -9, ground + 3, 18);
        glass = CreateCube(0);
        ScaleMesh(glass, 5, 5, 5);
        SetEntityTexture(glass, Solid("glass.png", 0x8040E0C0u).c_str(), 0, 0);
        SetEntityPosition(glass, 2, ground + 3, 6);
        glow = LoadImageFile(WritePicture("glow.png", 16, 16, [](uint32_t x, uint32_t y) {
                                 float dx = (float(x) - 7.5f) / 7.5f, dy = (float(y) - 7.5f) / 7.5f;
                                 float a = std::fmax(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
                                 return uint32_t(a * 255) << 24 | 0xFFE080u;
                             }).c_str());
    }

    Picture Frame() {
        RenderWorld();
        RenderWorld();  // culling reads the matrices the first pass built
        ClearFrame();
        DrawSky();
        DrawTerrain(terrain);
        for (int32_t m : {quad, sphere, cube, glass}) DrawEntity(m, 0);
        DrawBillboard(0, ground + 12, 16, 2, 0xFFFFFFFFu, glow, 0);
        DrawAlphaSurfaces();
        return BackBufferPicture(0, 0, 160, 120);
    }

    int32_t terrain = 0, camera = 0, quad = 0, sphere = 0, cube = 0, glass = 0;
    uint32_t glow = 0;
    float ground = 0;
};

::testing::AssertionResult LooksLike(const Picture& actual, const std::string& name) {
    if (std::getenv("KX_UPDATE_GOLDENS")) return MatchesGolden(actual, name);
    Picture golden;
    if (!ReadPng(DataFile(name), golden)) return ::testing::AssertionFailure() << name << " cannot be read";
    if (golden.width != actual.width || golden.height != actual.height)
        return ::testing::AssertionFailure() << name << " has another size";
    int differing = 0;
    for (int y = 0; y < golden.height; ++y)
        for (int x = 0; x < golden.width; ++x) {
            uint32_t a = actual.at(x, y), g = golden.at(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int((a >> shift) & 0xFF) - int((g >> shift) & 0xFF)) > 8) {
                    ++differing;
                    break;
                }
        }
    if (differing * 100 <= golden.width * golden.height) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ";
}

// The frame on one thread against the golden picture, and on more threads against the
// frame on one, to the bit.
void ExpectFrameAtEveryThreadCount(const std::function<Picture()>& frame, const std::string& golden) {
    gfx::test::SetThreads3D(1);
    const Picture single = frame();
    EXPECT_TRUE(LooksLike(single, golden));
    for (int threads : {2, 3, 8}) {
        gfx::test::SetThreads3D(threads, 1);
        EXPECT_EQ(frame().pixels, single.pixels) << golden << " on " << threads << " threads";
    }
    gfx::test::SetThreads3D(0);
}

TEST_F(SceneGoldenTest, FromTheFrontAndFromAbove) {
    BuildScene();
    SetEntityPosition(camera, 0, ground + 8, -12);
    PointEntity(camera, 0, ground + 2, 12);
    ExpectFrameAtEveryThreadCount([&] { return Frame(); }, "scene3d/scene_front.png");
    // From high up and to the side, the glass cube now lies in front of the sphere.
    SetEntityPosition(camera, 30, ground + 30, -10);
    PointEntity(camera, 0, ground, 12);
    ExpectFrameAtEveryThreadCount([&] { return Frame(); }, "scene3d/scene_above.png");
}

}  // namespace
}  // namespace kxtest
