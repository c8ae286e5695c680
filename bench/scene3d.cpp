// The 3D scene on the software device at 800x600: the scene pass culling 1,000 meshes,
// the same pass with the 1,000 meshes drawn, and a terrain frame from a camera over the
// terrain's middle (clear, culled patches with colour, light and detail textures). The
// terrain frame is drawn frame for frame by llvmpipe too, from the draws the device was
// given, at one thread and at the device's default number of threads (the counter
// `ratio`: device / llvmpipe).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/captured_frame3d.h"
#include "bench/side_by_side3d.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/graphics_internal.h"
#include "engine/graphics/scene.h"
#include "engine/kestrix.h"
#include "engine/scene3d/camera_internal.h"
#include "engine/scene3d/terrain_internal.h"
#include "platform/gfxutil/image_codecs.h"
#include "support/headless/headless_engine.h"

namespace {

constexpr int kScreenW = 800, kScreenH = 600;

struct Engine {
    Engine() { headless::StartUnpacedEngine(kScreenW, kScreenH, true); }
    ~Engine() { headless::StopEngine(); }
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

// The terrain, its textures and a camera over its middle.
struct Terrain {
    std::string heights = WriteBmp("kx-bench-heights.bmp", 512, 512, Hills);
    std::string light = WriteBmp("kx-bench-light.bmp", 256, 256, Shade);
    std::string colour = WriteBmp("kx-bench-colour.bmp", 256, 256, Grass);
    std::string detail = WriteBmp("kx-bench-detail.bmp", 64, 64, Grain);
    int32_t terrain = 0, camera = 0;
    static constexpr uint32_t kSky = 0xFF8090A0u;

    Terrain() {
        terrain = LoadTerrain(heights.c_str(), light.c_str(), 2048, 0.8f);
        SetTerrainTextures(terrain, colour.c_str(), detail.c_str());
        camera = CreateCamera();
        SetProjection(1, 3000);
        SetEntityPosition(camera, 0, GetTerrainHeight(terrain, 0, 0) + 60, 0);
        TurnEntity(camera, 20, 0, 0, 0);
    }
    ~Terrain() {
        EndFrame();
        FreeEntity(camera);
        FreeTerrain(terrain);
        for (const std::string& f : {heights, light, colour, detail}) std::filesystem::remove(f);
    }
    void Frame() {
        SetClearColorValue(kSky);
        ClearScreen();
        RenderWorld();
        DrawTerrain(terrain);
    }
};

void TerrainFrame800x600(benchmark::State& state, int threads, benchsupport::LlvmpipePeer& peer) {
    Terrain t;
    benchsupport::CapturedFrame frame;
    frame.width = kScreenW;
    frame.height = kScreenH;
    frame.clearColour = Terrain::kSky;
    benchsupport::capture::Record(frame, [&] { t.Frame(); });
    if (frame.skipped > 0 || frame.draws.empty() || !peer.Start(benchsupport::ToBytes(frame))) {
        state.SkipWithError("the terrain frame cannot be given to llvmpipe");
        return;
    }
    benchsupport::RunSideBySide(
        state, threads, [&] { t.Frame(); }, peer);
    state.counters["patches"] = LastTerrainPatchCount();
    state.counters["draws"] = double(frame.draws.size());
    // Both pictures as BMP files when the environment names them, to be compared by eye.
    auto dump = [](const char* variable, const std::vector<uint32_t>& px) {
        const char* path = std::getenv(variable);
        if (!path || px.size() != size_t(kScreenW) * kScreenH) return;
        gfxutil::Picture pic;
        pic.Allocate(kScreenW, kScreenH);
        for (uint32_t y = 0; y < kScreenH; ++y)
            for (uint32_t x = 0; x < kScreenW; ++x) pic.Row(y)[x] = px[size_t(y) * kScreenW + x];
        std::vector<uint8_t> bytes;
        gfxutil::EncodeBmp(pic, false, bytes);
        gfxutil::WriteWholeFile(path, bytes);
    };
    dump("KX_BENCH_DUMP_TERRAIN_LLVMPIPE", peer.LastPicture());
    std::vector<uint32_t> device(size_t(kScreenW) * kScreenH);
    if (gfx::test::ReadBackBuffer(EngineDevice(), device.data(), kScreenW, kScreenH))
        dump("KX_BENCH_DUMP_TERRAIN_SOFTWARE", device);
}

}  // namespace

BENCHMARK(BM_RenderWorldCull1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderWorldDraw1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Forked before the engine starts any thread.
    auto peers = benchsupport::ForkPeers(
        [](const std::vector<uint8_t>& setup) -> std::unique_ptr<benchsupport::PeerScene> {
            benchsupport::CapturedFrame frame;
            if (!benchsupport::FromBytes(setup, frame)) return nullptr;
            auto scene = std::make_unique<benchsupport::ReplayScene>(std::move(frame));
            if (!scene->Ok()) return nullptr;
            return scene;
        },
        [](benchsupport::PeerScene& scene) { return static_cast<benchsupport::ReplayScene&>(scene).Picture(); });
    benchsupport::RegisterSideBySide("BM_TerrainFrame800x600", peers, TerrainFrame800x600);
    Engine engine;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
