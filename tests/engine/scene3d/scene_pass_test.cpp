// Cameras, lights and the scene pass on a running engine: the camera choice, the light
// slots and their device indices, culling, the alpha pass order and what reaches the
// screen (lit cube, sky from inside, billboard, 3D line, depth test).
#include "engine/scene3d/alpha_list.h"
#include "engine/scene3d/camera_internal.h"
#include "engine/scene3d/lights_internal.h"
#include "engine/scene3d/render_switches_internal.h"
#include "tests/engine/scene3d/scene_fixture.h"

namespace kxtest {
namespace {

using ScenePassTest = SceneTest;

Light* LightOf(int32_t handle) {
    Entity* e = FindEntity(handle);
    return e && e->kind == kEntityLight ? static_cast<Light*>(e) : nullptr;
}

int32_t DeviceLightOn(int32_t index) {
    int32_t on = 0;
    gEngine.graphics.device->GetLightEnable(uint32_t(index), &on);
    return on;
}

TEST_F(ScenePassTest, FirstVisibleCameraIsChosenAndNoneVisibleKeepsTheCurrentOne) {
    int32_t first = CreateCamera(), second = CreateCamera();
    EXPECT_FLOAT_EQ(GetEntityRadius(first), 1.0f);
    RenderWorld();
    EXPECT_EQ(CurrentCamera(), FindEntity(first));
    HideEntity(first);  // the choice is refreshed at once
    EXPECT_EQ(CurrentCamera(), FindEntity(second));
    HideEntity(second);
    RenderWorld();
    EXPECT_EQ(CurrentCamera(), FindEntity(second));
    FreeEntity(second);
    EXPECT_EQ(CurrentCamera(), nullptr);
    ShowEntity(first);
    EXPECT_EQ(CurrentCamera(), FindEntity(first));
}

TEST_F(ScenePassTest, CameraViewFollowsItsPlaceAndPointing) {
    int32_t cam = CreateCamera();
    SetEntityPosition(cam, 0, 0, -10);
    RenderWorld();
    EXPECT_TRUE(IsSphereInView(0, 0, 0, 1));
    EXPECT_FALSE(IsSphereInView(0, 0, -20, 1));  // behind
    PointEntity(cam, 0, 0, -20);
    RenderWorld();
    EXPECT_FALSE(IsSphereInView(0, 0, 0, 1));  // culling follows the pointing at once
    EXPECT_TRUE(IsSphereInView(0, 0, -20, 1));
    gfx::Matrix view;
    gEngine.graphics.device->GetTransform(gfx::kTransformView, &view);
    EXPECT_NEAR(view.m[2][2], -1.0f, 1e-5f);  // looking down -z
    // Straight down: the up vector becomes +z.
    PointEntity(cam, 0, -50, -10);
    RenderWorld();
    EXPECT_TRUE(IsSphereInView(0, -30, -10, 1));
}

TEST_F(ScenePassTest, SevenLightSlotsWithIndicesThatStayUnique) {
    int32_t lights[7];
    for (int i = 0; i < 7; ++i) {
        lights[i] = CreateLight(1 + i % 3);
        ASSERT_NE(lights[i], 0);
    }
    EXPECT_EQ(CreateLight(1), 0);  // the eighth
    EXPECT_EQ(CreateLight(4), 0);
    FreeEntity(lights[2]);
    FreeEntity(lights[0]);
    int32_t a = CreateDefaultLight(), b = CreateLight(2);
    // The freed slots are taken lowest first; no two live lights share a device index.
    EXPECT_EQ(LightOf(a)->lightIndex, 0);
    EXPECT_EQ(LightOf(b)->lightIndex, 2);
    EXPECT_EQ(LightOf(lights[1])->lightIndex, 1);
    EXPECT_EQ(CreateLight(3), 0);
}

TEST_F(ScenePassTest, LightsSetTheDeviceAndSwitchOffWhenHiddenOrFreed) {
    int32_t sun = CreateDefaultLight(), lamp = CreateLight(2), spot = CreateLight(3);
    Light& s = *LightOf(sun);
    EXPECT_EQ(s.light.type, gfx::kLightDirectional);
    EXPECT_FLOAT_EQ(s.light.direction.x, 1.0f);
    EXPECT_FLOAT_EQ(s.light.direction.y, -1.0f);
    EXPECT_FLOAT_EQ(LightOf(lamp)->light.attenuation1, 0.1f);
    EXPECT_FLOAT_EQ(LightOf(spot)->light.direction.z, 1.0f);
    EXPECT_FLOAT_EQ(LightOf(spot)->light.phi, 1.0f);
    SetEntityPosition(lamp, 4, 5, 6);
    SetLightColor(lamp, 255, 0, 51);
    SetLightRange(lamp, 80);
    SetLightCone(spot, 0.2f, 0.4f);
    RenderWorld();
    gfx::Light onDevice;
    gEngine.graphics.device->GetLight(1, &onDevice);
    EXPECT_FLOAT_EQ(onDevice.position.y, 5.0f);
    EXPECT_FLOAT_EQ(onDevice.diffuse.b, 0.2f);
    EXPECT_FLOAT_EQ(onDevice.diffuse.a, 0.0f);  // alpha untouched
    EXPECT_FLOAT_EQ(onDevice.range, 80.0f);
    EXPECT_EQ(DeviceLightOn(0), 1);
    EXPECT_EQ(DeviceLightOn(2), 1);
    HideEntity(lamp);
    RenderWorld();
    EXPECT_EQ(DeviceLightOn(1), 0);
    FreeEntity(sun);
    EXPECT_EQ(DeviceLightOn(0), 0);
}

TEST_F(ScenePassTest, CullingMarksMeshesAndTheirSurfaces) {
    int32_t cam = CreateCamera();
    int32_t ahead = CreateCube(0), behind = CreateCube(0), far = CreateSphere(6, 0);
    SetEntityPosition(ahead, 0, 0, 5);
    SetEntityPosition(behind, 0, 0, -5);
    SetEntityPosition(far, 0, 0, 2000);
    RenderWorld();  // culls with last frame's matrices, then rebuilds them
    RenderWorld();
    EXPECT_EQ(IsEntityInView(ahead), 1);
    EXPECT_EQ(IsEntityInView(behind), 0);
    EXPECT_EQ(IsEntityInView(far), 0);
    EXPECT_GT(GetEntityDepth(ahead), 0.0f);
    EXPECT_GT(MeshOf(ahead).surfaces[0]->depth, 0.0f);
    (void)cam;
}

// Three transparent cubes along the view; the alpha list holds them deepest first.
TEST_F(ScenePassTest, AlphaSurfacesWaitAndRunBackToFrontUnlessDrawnNow) {
    std::string glass = Solid("glass.png", 0x80FFFFFFu);
    CreateCamera();
    int32_t cubes[3];
    const float z[3] = {5, 12, 8};
    for (int i = 0; i < 3; ++i) {
        cubes[i] = CreateCube(0);
        SetEntityTexture(cubes[i], glass.c_str(), 0, 0);
        SetEntityPosition(cubes[i], 0, 0, z[i]);
        ASSERT_EQ(MeshOf(cubes[i]).surfaces[0]->hasAlpha, 1);
    }
    RenderWorld();
    RenderWorld();
    ClearFrame();
    for (int32_t c : cubes) DrawEntity(c, 0);
    auto& list = World().alphaList;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].surface, MeshOf(cubes[1]).surfaces[0]);
    EXPECT_EQ(list[1].surface, MeshOf(cubes[2]).surfaces[0]);
    EXPECT_EQ(list[2].surface, MeshOf(cubes[0]).surfaces[0]);
    EXPECT_FLOAT_EQ(list[0].world.m[3][2], 12.0f);
    DrawAlphaSurfaces();
    EXPECT_NE(Pixel(80, 60), 0u);
    // alphaNow draws at once and leaves the list alone; the next pass empties it.
    DrawEntity(cubes[0], 1);
    EXPECT_EQ(list.size(), 3u);
    RenderWorld();
    EXPECT_TRUE(list.empty());
    // Freeing a mesh takes its waiting surfaces out of the list.
    for (int32_t c : cubes) DrawEntity(c, 0);
    FreeEntity(cubes[2]);
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(ScenePassTest, AlphaListInsertionRule) {
    Surface s[5];
    const float depth[5] = {3, 5, 3, 1, 4};
    std::vector<AlphaNode> list;
    for (int i = 0; i < 5; ++i) {
        s[i].depth = depth[i];
        InsertAlphaNode(list, AlphaNode{&s[i], {}});
    }
    // 3; 5 3; then the second 3 goes after the first node but in front of the equal one;
    // 1 at the end; 4 in front of the first node not deeper than it.
    const Surface* expected[5] = {&s[1], &s[4], &s[2], &s[0], &s[3]};
    ASSERT_EQ(list.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[size_t(i)].surface, expected[i]) << i;
}

TEST_F(ScenePassTest, LitCubeDepthTestAndHiddenMeshes) {
    int32_t cam = CreateCamera();
    SetEntityPosition(cam, 0, 0, -3);
    int32_t light = CreateDefaultLight();
    SetEntityPosition(light, 0, 0, 1);  // shining along +z onto the faces seen
    SetAmbientLight(0, 0, 0);
    int32_t red = CreateCube(0), blue = CreateCube(0);
    MeshOf(red).SetColor(1, 0, 0);
    MeshOf(blue).SetColor(0, 0, 1);
    SetEntityPosition(blue, 0, 0, 1);  // behind the red one
    RenderWorld();
    RenderWorld();
    ClearFrame();
    DrawEntity(red, 0);
    DrawEntity(blue, 0);
    uint32_t centre = Pixel(80, 60);
    EXPECT_GT((centre >> 16) & 0xFF, 200u) << std::hex << centre;
    EXPECT_EQ(centre & 0xFF, 0u) << std::hex << centre;
    EXPECT_EQ(Pixel(2, 2), 0u);

    // Without the depth test the later draw wins.
    SetDepthTest(0);
    ClearFrame();
    DrawEntity(red, 0);
    DrawEntity(blue, 0);
    EXPECT_GT(Pixel(80, 60) & 0xFF, 200u);
    SetDepthTest(1);

    HideEntity(red);
    ClearFrame();
    DrawEntity(red, 0);
    EXPECT_EQ(Pixel(80, 60), 0u);
}

TEST_F(ScenePassTest, SkySphereIsSeenFromInsideWithoutLightingOrDepth) {
    int32_t cam = CreateCamera();
    SetEntityPosition(cam, 3, 4, 5);
    RenderWorld();
    SetSkySphere(Solid("sky.png", 0xFF3366CCu).c_str(), 12);
    Camera* camera = CurrentCamera();
    ASSERT_NE(camera->sky, nullptr);
    EXPECT_NEAR(camera->sky->radius, 2.0f, 1e-5f);
    SetAmbientLight(0, 0, 0);  // lit, it would be black
    RenderWorld();
    ClearFrame();
    DrawSky();
    EXPECT_EQ(Pixel(80, 60), 0x3366CCu);
    EXPECT_EQ(Pixel(5, 5), 0x3366CCu);
    EXPECT_EQ(World().depthTest, 1);
    // A second sky replaces the first.
    SetSkySphere(Solid("sky2.png", 0xFF00FF00u).c_str(), 8);
    ClearFrame();
    DrawSky();
    EXPECT_EQ(Pixel(80, 60), 0x00FF00u);
}

TEST_F(ScenePassTest, BillboardFacesTheCameraAndLineUsesTheDrawColour) {
    int32_t cam = CreateCamera();
    SetEntityPosition(cam, 0, 0, -10);
    TurnEntity(cam, 0, 30, 0, 0);
    RenderWorld();
    std::string png = Solid("spot.png", 0xFFFFFFFFu);
    uint32_t image = LoadImageFile(png.c_str());
    ASSERT_NE(image, 0u);
    ClearFrame();
    // Straight ahead of the turned camera, 10 units away.
    const gfx::Vector3 ahead = CurrentCamera()->axisZ;
    DrawBillboard(ahead.x * 10, ahead.y * 10, -10 + ahead.z * 10, 1, 0xFFFF8000u, image, 0);
    EXPECT_EQ(Pixel(80, 60), 0xFF8000u);
    EXPECT_EQ(Pixel(10, 10), 0u);

    ClearFrame();
    SetDrawColor(0, 255, 0, 255);
    Draw3DLine(ahead.x * 10, ahead.y * 10 - 5, -10 + ahead.z * 10, ahead.x * 10, ahead.y * 10 + 5, -10 + ahead.z * 10);
    EXPECT_EQ(Pixel(80, 60), 0x00FF00u);
}

TEST_F(ScenePassTest, TweenedCopyBlendsItsTwoStreams) {
    int32_t cam = CreateCamera();
    SetEntityPosition(cam, 0, 0, -5);
    SetAmbientLight(255, 255, 255);
    int32_t original = CreateCube(0);
    int32_t copy = CopyEntity(original);
    FreeEntity(original);
    ScaleMesh(copy, 3, 3, 3);  // stream 0 grows; stream 1 keeps the unit cube
    MeshOf(copy).SetColor(1, 1, 1);
    Surface& s = *MeshOf(copy).surfaces[0];
    s.tweenMode = 1;
    ASSERT_NE(World().tweenDeclaration, nullptr);
    RenderWorld();
    RenderWorld();
    // Column 115 sees the big cube's front face (x about 0.9 at 3.5 units away) but
    // passes beside the unit cube (its edge lands near column 96).
    const int x = 115;
    for (float factor : {0.0f, 1.0f}) {
        s.tweenFactor = factor;
        ClearFrame();
        DrawEntity(copy, 0);
        EXPECT_EQ(Pixel(x, 60) != 0, factor == 0.0f) << factor;
        EXPECT_NE(Pixel(80, 60), 0u) << factor;
    }
}

TEST_F(ScenePassTest, UserPrimitivesDrawOnceAtTheirPlaceAndRefuseShortArrays) {
    int32_t cam = CreateCamera();
    SetEntityPosition(cam, 0, 0, -5);
    SetAmbientLight(255, 255, 255);
    RenderWorld();
    uint32_t image = LoadImageFile(Solid("blue.png", 0xFF0000FFu).c_str());
    const float positions[9] = {-1, -1, 0, -1, 1, 0, 1, -1, 0};
    const float normals[9] = {0, 0, -1, 0, 0, -1, 0, 0, -1};
    const float uv[6] = {0, 1, 0, 0, 1, 1};
    ClearFrame();
    DrawUserPrimitives(0.5f, 0.5f, 0, positions, normals, uv, gfx::kTriangleList, 3, 1, image, 0);
    EXPECT_EQ(Pixel(78, 62), 0x0000FFu);  // near the triangle's right angle, moved up and right
    EXPECT_EQ(Pixel(60, 80), 0u);
    ClearFrame();
    DrawUserPrimitives(0, 0, 0, positions, normals, uv, gfx::kTriangleList, 3, 2, image, 0);  // needs 6
    DrawUserPrimitives(0, 0, 0, nullptr, normals, uv, gfx::kTriangleList, 3, 1, image, 0);
    EXPECT_EQ(Pixel(75, 65), 0u);
}

TEST_F(ScenePassTest, DeviceLossPutsTheViewProjectionAndLightsBackAndMeshesStillDraw) {
    int32_t cam = CreateCamera();
    SetEntityPosition(cam, 0, 0, -3);
    SetProjection(2, 50);
    int32_t light = CreateDefaultLight();
    SetEntityPosition(light, 0, 0, 1);
    int32_t cube = CreateCube(0);
    MeshOf(cube).SetColor(0, 1, 0);
    RenderWorld();
    gfx::Device* device = gEngine.graphics.device;
    LoseDeviceOverMinimise();
    EXPECT_EQ(UpdateFrame(), 0);
    gfx::test::SetDeviceLost(device, false);
    EXPECT_EQ(UpdateFrame(), 1);
    gfx::Matrix view, projection;
    device->GetTransform(gfx::kTransformView, &view);
    device->GetTransform(gfx::kTransformProjection, &projection);
    EXPECT_FLOAT_EQ(view.m[3][2], 3.0f);  // the camera 3 units behind the origin
    EXPECT_FLOAT_EQ(projection.m[3][2], SceneProjection().m[3][2]);
    EXPECT_EQ(DeviceLightOn(0), 1);
    ClearFrame();
    DrawEntity(cube, 0);
    EXPECT_GT((Pixel(80, 60) >> 8) & 0xFF, 100u);
    (void)light;
}

}  // namespace
}  // namespace kxtest
