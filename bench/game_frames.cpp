// The play screen's costs on the software device: the heaviest gameplay frame (with pixman
// doing the same composites in the same run), the closing credits' fire frame, and a
// headless scripted game of 10,000 frames on the virtual clock as a multiple of real time.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/frame/test_run.h"
#include "engine/kestrix.h"
#include "game/play/background.h"
#include "game/play/enemies.h"
#include "game/play/fire_effect.h"
#include "game/play/game_loop.h"
#include "game/play/game_state.h"
#include "game/play/hud.h"
#include "game/play/mothership.h"
#include "game/play/player_explosion.h"
#include "game/play/shots.h"
#include "game/play/stars.h"
#include "game/play/waves.h"
#include "platform/os/test_seam.h"
#include "support/headless/headless_engine.h"

namespace {

constexpr int kW = 800, kH = 600;

// The engine at 800x600 in a hidden window, the pack and the menu's fonts and background.
struct Engine {
    Engine() {
        os::test::ResetSeam();
        // The seam's own 10 µs clock reads, as the tests use: each read of the frame wait
        // costs a few nanoseconds, and finer reads only make the wait spin longer.
        os::test::UseVirtualClock(true);
        headless::StartUnpacedEngine(kW, kH);
        OpenPack(KX_BIN_DIR "/ZV.ZPK");
        gFonts.impact = LoadFont("Impact", ScaleY(10), 1, 0, 0);
        gFonts.verdana = LoadFont("Verdana", ScaleY(10), 1, 0, 0);
        gFonts.verdanaSmall = LoadFont("Verdana", ScaleY(5), 1, 0, 0);
        gBackground = BackgroundState{};
        gBackground.image = LoadPackImage("ZV_Background0.jpg");
        SetImageSize(gBackground.image, kW, kH);
    }
    ~Engine() {
        ClosePack();
        headless::StopEngine();
        os::test::ResetSeam();
    }
};

// The fullest play screen: the 22 enemies of the last fixed formation, 30 shots, the
// mothership, the cannon exploding with both particle sets in the air, all kill counts.
void SetUpHeaviestScreen() {
    StartGame();
    gGame.waveNumber = 14;
    SetUpWave();
    ClearShots();
    for (int32_t i = 0; i < kShotSlots; ++i)
        SpawnShot(40 + 24 * i, 150 + 11 * i, 0, 0, i % 2 ? kPlayerShot : kEnemyShot);
    gMothership.state = kMotherFlying;
    gMothership.baseFrame = 8;
    gMothership.x = 300;
    gGame.player.state = kPlayerExploding;
    ExplodePlayer();
    for (int32_t k = 0; k < 20; ++k) UpdatePlayerExplosion();
    gGame.score = 123456;
    gGame.charge = 55;
    for (uint32_t& c : gGame.killCounts) c = 123;
}

// What the game loop draws in a pass, in its order.
void DrawPlayScreen() {
    const Player& p = gGame.player;
    SetTextureFilter(1);
    DrawBackground();
    DrawStars();
    DrawMothership();
    DrawEnemies();
    DrawShots();
    DrawPlayerExplosion();
    DrawImage(gAssets.playerSheet, p.x, p.y, p.frame);
    SetTextureFilter(0);
    DrawHud();
}

void BM_HeaviestGameplayFrame(benchmark::State& state) {
    Engine engine;
    SetUpHeaviestScreen();
    for (auto _ : state) {
        BeginScene();
        DrawPlayScreen();
        EndFrame();
        gBackground.scrollOffset += 1.0f;  // the wrapped background in two bands, as in play
    }
    EndGame();
}
BENCHMARK(BM_HeaviestGameplayFrame)->Unit(benchmark::kMicrosecond);

// The same composites with pixman: the background bilinear in two bands (the wrapped scroll), 22
// sprites of 32x34 and one of 32x32 scaled to 50x50, 30 shots and 30 particles of 16x16
// and 30 particles of 8x8 scaled to 20x20, all bilinear; the cannon 64x64 to 50x50; the
// HUD's three life icons, four count icons, three rectangles and about 40 glyphs.
struct PixmanScreen {
    std::vector<uint32_t> target = std::vector<uint32_t>(kW * kH, 0xFF000000u);
    std::vector<uint32_t> backgroundPixels = std::vector<uint32_t>(kW * kH);
    std::vector<uint32_t> spritePixels = std::vector<uint32_t>(64 * 64);
    std::vector<uint8_t> glyphPixels = std::vector<uint8_t>(16 * 20);
    pixman_image_t* dst;
    pixman_image_t* background;
    pixman_image_t* sprite;
    pixman_image_t* glyph;
    pixman_image_t* green;

    PixmanScreen() {
        for (int i = 0; i < kW * kH; ++i) backgroundPixels[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 28 * 28;
                spritePixels[y * 64 + x] = inside ? 0xFF804020u : 0u;
            }
        for (size_t i = 0; i < glyphPixels.size(); ++i) glyphPixels[i] = uint8_t(i * 37);
        dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, target.data(), kW * 4);
        background = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, backgroundPixels.data(), kW * 4);
        // The device samples the background bilinearly half a texel off the pixel centres,
        // as the Direct3D 9 rules it follows do: the same filtering here.
        pixman_transform_t half;
        pixman_transform_init_translate(&half, pixman_double_to_fixed(-0.5), pixman_double_to_fixed(-0.5));
        pixman_image_set_transform(background, &half);
        pixman_image_set_filter(background, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(background, PIXMAN_REPEAT_NORMAL);
        sprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, 64, 64, spritePixels.data(), 64 * 4);
        pixman_image_set_filter(sprite, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        glyph = pixman_image_create_bits(PIXMAN_a8, 16, 20, reinterpret_cast<uint32_t*>(glyphPixels.data()), 16);
        pixman_color_t g = {0, 0xFFFF, 0, 0xFFFF};
        green = pixman_image_create_solid_fill(&g);
    }
    ~PixmanScreen() {
        for (pixman_image_t* i : {dst, background, sprite, glyph, green}) pixman_image_unref(i);
    }

    // A source of sw x sh texels scaled to dw x dh at (x, y), centred.
    void Sprite(int sw, int sh, int x, int y, int dw, int dh) {
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(double(sw) / dw),
                                    pixman_double_to_fixed(double(sh) / dh));
        pixman_image_set_transform(sprite, &t);
        pixman_image_composite32(PIXMAN_OP_OVER, sprite, nullptr, dst, 0, 0, 0, 0, x - dw / 2, y - dh / 2, dw, dh);
    }

    void Frame(int scroll) {
        const int s = scroll % kH;
        pixman_image_composite32(PIXMAN_OP_SRC, background, nullptr, dst, 0, kH - s, 0, 0, 0, 0, kW, s);
        pixman_image_composite32(PIXMAN_OP_SRC, background, nullptr, dst, 0, 0, 0, 0, 0, s, kW, kH - s);
        for (int i = 0; i < 22; ++i) Sprite(32, 34, 160 + 80 * (i % 7), 75 + 55 * (i / 7), 50, 50);
        Sprite(32, 32, 300, 25, 50, 50);
        for (int i = 0; i < 30; ++i) Sprite(16, 16, 40 + 24 * i, 150 + 11 * i, 20, 20);
        for (int i = 0; i < 60; ++i) Sprite(i < 30 ? 8 : 16, i < 30 ? 8 : 16, 100 + 11 * i, 400 + i, 20, 20);
        Sprite(64, 64, 400, 538, 50, 50);
        for (int i = 0; i < 3; ++i) Sprite(32, 32, 542 + 34 * i, 582, 34, 35);
        for (int i = 0; i < 4; ++i) Sprite(32, 34, 25 + 75 * i, 572, 50, 50);
        for (int i = 0; i < 3; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, green, nullptr, dst, 0, 0, 0, 0, 662, 572, 125 - 30 * i, 25);
        for (int i = 0; i < 40; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, green, glyph, dst, 0, 0, 0, 0, 40 + 17 * i, 572, 16, 20);
    }
};

void BM_PixmanHeaviestGameplayFrame(benchmark::State& state) {
    PixmanScreen screen;
    int scroll = 0;
    for (auto _ : state) screen.Frame(++scroll);
    benchmark::DoNotOptimize(screen.target.data());
}
BENCHMARK(BM_PixmanHeaviestGameplayFrame)->Unit(benchmark::kMicrosecond);

void BM_FireFrame(benchmark::State& state) {
    Engine engine;
    gFire = FireState{};
    for (int k = 0; k < 300; ++k) UpdateFire();  // a fire already burning
    for (auto _ : state) {
        BeginScene();
        DrawFire();
        EndFrame();
    }
    FreeImage(gFire.image);
    gFire.image = 0;
}
BENCHMARK(BM_FireFrame)->Unit(benchmark::kMicrosecond);

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// 10,000 engine frames of a game (its wave intros included) on the virtual clock, the
// cannon steered and firing by script and kept in the game with three lives.
void BM_HeadlessGame(benchmark::State& state) {
    Engine engine;
    double wallSeconds = 0.0, cpuSeconds = 0.0;
    uint64_t frames = 0;
    for (auto _ : state) {
        gGame = GameState{};
        SeedRandom(2026);
        static uint64_t gEndFrame;
        static bool gEscapeSent;
        gEndFrame = GetEngineFrame() + uint64_t(state.range(0));
        gEscapeSent = false;
        SetGameFrameObserver([](uint32_t pass) {
            const uint64_t next = GetEngineFrame() + 1;
            if (pass % 3 == 0) {
                os::test::AddScriptEvent({next, os::test::EventKind::KeyDown, 32, 0});
                os::test::AddScriptEvent({next + 1, os::test::EventKind::KeyUp, 32, 0});
            }
            const uint32_t key = (pass / 40) % 2 ? 37 : 39;
            if (pass % 40 == 1) os::test::AddScriptEvent({next, os::test::EventKind::KeyDown, int(key), 0});
            if (pass % 40 == 20) os::test::AddScriptEvent({next, os::test::EventKind::KeyUp, int(key), 0});
            if (gGame.lives < 3) gGame.lives = 3;
            // Frames of wave intros pass without a pass of the loop: end at the first pass due.
            if (next >= gEndFrame && !gEscapeSent) {
                os::test::AddScriptEvent({next, os::test::EventKind::KeyDown, 27, 0});
                gEscapeSent = true;
            }
        });
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        const uint64_t firstFrame = GetEngineFrame();
        RunGame();
        frames += GetEngineFrame() - firstFrame;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
        SetGameFrameObserver(nullptr);
        os::test::ClearScript();
    }
    const double gameSeconds = double(frames) / 30.0;
    state.counters["times_real_time"] = gameSeconds / wallSeconds;
    // The same on the game thread's own CPU time: what a machine to itself would reach.
    state.counters["times_real_time_cpu"] = gameSeconds / cpuSeconds;
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_HeadlessGame)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(10000)
    ->ArgName("frames")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
