// The 3D scene through the engine's flat API only: terrain, sky, meshes, lights, the
// alpha pass and billboards. Arrow keys fly (up and down forward and back, left and right
// turn), the mouse looks around, F12 saves a screenshot, Tab moves on, Escape leaves.
#include "tools/demo3d/flyover.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/kestrix.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr float kTerrainScale = 2048;  // 8 units a cell
constexpr float kHeightScale = 0.9f;

struct Scene {
    int32_t terrain = 0;
    int32_t camera = 0;
    int32_t tower = 0;
    int32_t glass = 0;
    std::vector<int32_t> shapes;
    uint32_t glow = 0;
    float towerX = 0, towerZ = 0, groundY = 0;
};

std::string Asset(const char* name) { return std::string(GetProgramFolder().Text()) + "demo3d/" + name; }

Scene Build() {
    Scene s;
    s.terrain = LoadTerrain(Asset("heights.bmp").c_str(), Asset("light.bmp").c_str(), kTerrainScale, kHeightScale);
    SetTerrainTextures(s.terrain, Asset("colour.bmp").c_str(), Asset("detail.bmp").c_str());

    s.camera = CreateCamera();
    SetProjection(1, 3000);
    SetEntityPosition(s.camera, 0, GetTerrainHeight(s.terrain, 0, -300) + 60, -300);
    RenderWorld();  // makes the camera current, so the sky is given to it
    SetSkySphere(Asset("sky.bmp").c_str(), 16);

    int32_t sun = CreateDefaultLight();
    SetEntityPosition(sun, -0.4f, -0.8f, 0.5f);
    SetLightColor(sun, 255, 244, 220);
    int32_t lamp = CreateLight(2);
    SetLightColor(lamp, 255, 140, 40);
    SetLightRange(lamp, 120);
    SetAmbientLight(70, 74, 90);

    s.towerX = 0;
    s.towerZ = 0;
    s.groundY = GetTerrainHeight(s.terrain, s.towerX, s.towerZ);
    SetTexturePath("");
    s.tower = LoadMesh(Asset("tower.x").c_str(), 0);
    ScaleMesh(s.tower, 8, 8, 8);
    SetEntityPosition(s.tower, s.towerX, s.groundY - 2, s.towerZ);
    SetEntityPosition(lamp, s.towerX, s.groundY + 60, s.towerZ - 20);

    // Shapes circling the tower: lit spheres and cubes in a few colours.
    const float colours[4][3] = {{0.9f, 0.2f, 0.2f}, {0.2f, 0.8f, 0.3f}, {0.25f, 0.4f, 0.95f}, {0.95f, 0.8f, 0.2f}};
    for (int i = 0; i < 8; ++i) {
        int32_t h = (i & 1) ? CreateCube(0) : CreateSphere(16, 0);
        ScaleMesh(h, 7, 7, 7);
        SetMeshColor(h, colours[i % 4][0], colours[i % 4][1], colours[i % 4][2]);
        SetMeshPower(h, 20);
        s.shapes.push_back(h);
    }
    s.glass = CreateCube(0);
    ScaleMesh(s.glass, 14, 14, 14);
    SetEntityTexture(s.glass, Asset("glass.png").c_str(), 0, 0);
    SetEntityPosition(s.glass, s.towerX + 40, s.groundY + 20, s.towerZ - 40);
    s.glow = LoadImageFile(Asset("glow.png").c_str());
    return s;
}

void Animate(Scene& s, float t) {
    for (size_t i = 0; i < s.shapes.size(); ++i) {
        float a = t * 0.4f + float(i) * 0.785f;
        float r = 70 + 10 * std::sin(t + float(i));
        SetEntityPosition(s.shapes[i], s.towerX + r * std::cos(a), s.groundY + 30 + 12 * std::sin(t * 1.3f + float(i)),
                          s.towerZ + r * std::sin(a));
        TurnEntity(s.shapes[i], 1.5f, 2.0f, 0, 0);
    }
    TurnEntity(s.glass, 0, 0.7f, 0, 0);
}

// Arrows and mouse steer; the camera never goes below the ground.
void Fly(Scene& s) {
    float forward = 1.5f;  // a slow drift when nothing is pressed
    if (IsKeyDown(kKeyUp)) forward = 6;
    if (IsKeyDown(kKeyDown)) forward = -4;
    float yaw = float(GetMouseXSpeed()) * 0.2f, pitch = float(GetMouseYSpeed()) * 0.2f;
    if (IsKeyDown(kKeyLeft)) yaw -= 2;
    if (IsKeyDown(kKeyRight)) yaw += 2;
    TurnEntity(s.camera, 0, yaw, 0, 0);
    if (pitch != 0) TurnEntity(s.camera, pitch, 0, 0, 0);
    MoveEntity(s.camera, 0, 0, forward);
    float x = GetEntityX(s.camera, 0), y = GetEntityY(s.camera, 0), z = GetEntityZ(s.camera, 0);
    float floor = GetTerrainHeight(s.terrain, x, z) + 15;
    if (y < floor) SetEntityPosition(s.camera, x, floor, z);
}

void Draw(const Scene& s, float t) {
    ClearScreen();
    RenderWorld();
    DrawSky();
    DrawTerrain(s.terrain);
    DrawEntity(s.tower, 0);
    for (int32_t h : s.shapes) DrawEntity(h, 0);
    DrawEntity(s.glass, 0);
    // Glowing motes above the tower.
    for (int i = 0; i < 6; ++i) {
        float a = t * 0.8f + float(i) * 1.047f;
        DrawBillboard(s.towerX + 22 * std::cos(a), s.groundY + 62 + 6 * std::sin(t * 2 + float(i)),
                      s.towerZ + 22 * std::sin(a), 5, 0xFFFFFFFFu, s.glow, 0);
    }
    DrawAlphaSurfaces();
}

}  // namespace

bool RunFlyover() {
    SetGraphicMode3D(800, 600, 32, 1, 0);
    SetWindowTitle("Kestrix 3D demo: fly-over");
    SetClearColor(120, 150, 200);
    Scene scene = Build();
    bool next = false;
    float t = 0;
    while (UpdateFrame()) {
        if (IsKeyHit(kKeyEscape)) break;
        if (IsKeyHit(kKeyTab)) {
            next = true;
            break;
        }
        if (IsKeyHit(kKeyF12)) SaveScreenshot("sshot");
        t += kFrameSeconds;
        Fly(scene);
        Animate(scene, t);
        Draw(scene, t);
        EndFrame();
        WaitFrameTime(kFrameSeconds);
    }
    for (int32_t h : scene.shapes) FreeEntity(h);
    FreeEntity(scene.glass);
    FreeEntity(scene.tower);
    FreeTerrain(scene.terrain);
    FreeImage(scene.glow);
    return next;
}
