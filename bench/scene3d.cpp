// The 3D scene on the software device at 800x600: the scene pass culling 1,000 meshes,
// the same pass with the 1,000 meshes drawn, and a terrain frame from a camera over the
// terrain's middle (clear, culled patches with colour, light and detail textures).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/headless_engine.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/scene.h"
#include "engine/kestrix.h"
#include "engine/scene3d/camera_internal.h"
#include "engine/scene3d/terrain_internal.h"
#include "platform/gfxutil/image_codecs.h"

namespace {

constexpr int kScreenW = 800, kScreenH = 600;

struct Engine {
    Engine() { benchsupport::StartHeadlessEngine(kScreenW, kScreenH, true); }
    ~Engine() { benchsupport::StopHeadlessEngine(); }
};

std::string WriteBmp(const std::string& name, uint32_t w, uint32_t h, uint32_t (*pixel)(uint32_t, uint32_t)) {
    gfxutil::Picture pic;
    pic.Allocate(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) pic.Row(y)[x] = pixel(x, y);
    std::vector<uint8_t> bytes;
    gfxutil::EncodeBmp(pic, false, bytes);
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    gfxutil::WriteWholeFile(path, bytes);
    return path;
}

uint32_t Hills(uint32_t x, uint32_t y) {
    double v = 0.5 + 0.25 * std::sin(x * 6.2831853 / 128) * std::cos(y * 6.2831853 / 96) +
               0.2 * std::sin((x + 2 * y) * 6.2831853 / 512);
    uint32_t g = uint32_t(std::fmax(0.0, std::fmin(1.0, v)) * 255);
    return 0xFF000000u | g * 0x010101u;
}
uint32_t Grass(uint32_t x, uint32_t y) { return 0xFF306020u + ((x ^ y) & 15) * 0x010101u; }
uint32_t Grain(uint32_t x, uint32_t y) { return 0xFFD0D0D0u + ((x * 7 + y * 13) & 31) * 0x010101u; }
uint32_t Shade(uint32_t x, uint32_t y) { return 0xFF000000u | (160 + ((x + y) & 63)) * 0x010101u; }

// 1,000 cubes on a 10 x 10 x 10 grid around a camera at the centre looking down +z, so
// about a quarter are in view.
struct Crowd {
    std::vector<int32_t> meshes;
    int32_t camera = 0;
    Crowd() {
        camera = CreateCamera();
        CreateDefaultLight();
        for (int i = 0; i < 1000; ++i) {
            int32_t m = (i & 1) ? CreateCube(0) : CreateSphere(8, 0);
            SetEntityPosition(m, float(i % 10) * 6 - 27, float((i / 10) % 10) * 6 - 27, float(i / 100) * 6 - 27);
            meshes.push_back(m);
        }
    }
    ~Crowd() {
        for (int32_t m : meshes) FreeEntity(m);
        FreeEntity(camera);
    }
};

void BM_RenderWorldCull1000(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) RenderWorld();
    int inView = 0;
    for (int32_t m : crowd.meshes) inView += IsEntityInView(m);
    state.counters["in_view"] = inView;
}

void BM_RenderWorldDraw1000(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        SetClearColorValue(0xFF000000u);
        ClearScreen();
        RenderWorld();
        for (int32_t m : crowd.meshes) DrawEntity(m, 0);
        DrawAlphaSurfaces();
    }
    EndFrame();
}

void BM_TerrainFrame800x600(benchmark::State& state) {
    std::string heights = WriteBmp("kx-bench-heights.bmp", 512, 512, Hills);
    std::string light = WriteBmp("kx-bench-light.bmp", 256, 256, Shade);
    std::string colour = WriteBmp("kx-bench-colour.bmp", 256, 256, Grass);
    std::string detail = WriteBmp("kx-bench-detail.bmp", 64, 64, Grain);
    int32_t terrain = LoadTerrain(heights.c_str(), light.c_str(), 2048, 0.8f);
    SetTerrainTextures(terrain, colour.c_str(), detail.c_str());
    int32_t camera = CreateCamera();
    SetProjection(1, 3000);
    SetEntityPosition(camera, 0, GetTerrainHeight(terrain, 0, 0) + 60, 0);
    TurnEntity(camera, 20, 0, 0, 0);
    for (auto _ : state) {
        SetClearColorValue(0xFF8090A0u);
        ClearScreen();
        RenderWorld();
        DrawTerrain(terrain);
    }
    state.counters["patches"] = LastTerrainPatchCount();
    EndFrame();
    FreeEntity(camera);
    FreeTerrain(terrain);
    for (const std::string& f : {heights, light, colour, detail}) std::filesystem::remove(f);
}

}  // namespace

BENCHMARK(BM_RenderWorldCull1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderWorldDraw1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainFrame800x600)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Engine engine;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
