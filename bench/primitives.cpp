// 10,000 filled 50x50 rectangles blended through DrawRectangle onto an 800x600 back
// buffer, next to pixman compositing the same pixels (a 49x49 area each: the fill rule
// leaves the right column and bottom row of a DrawRectangle box uncovered).

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <pixman.h>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/scene.h"
#include "support/headless/headless_engine.h"

namespace {

// Each box is kSize wide and tall, so positions run from 0 to 749 across and 0 to 549 down. That
// keeps every 50x50 box inside the 800x600 buffer.
constexpr int kWidth = 800, kHeight = 600, kCount = 10000, kSize = 50;

struct Spot {
    int32_t x, y;
};

// Built once with the fixed seed 7, so both benchmarks draw the same 10,000 positions on every
// run. Each one is random() % 750 across and random() % 550 down.
const std::vector<Spot>& Spots() {
    static const std::vector<Spot> spots = [] {
        std::mt19937 random(7);
        std::vector<Spot> s(kCount);
        for (Spot& spot : s) {
            spot.x = int32_t(random() % (kWidth - kSize));
            spot.y = int32_t(random() % (kHeight - kSize));
        }
        return s;
    }();
    return spots;
}

void BM_DrawRectangleFilledBlended(benchmark::State& state) {
    headless::StartUnpacedEngine(kWidth, kHeight);
    SetClearColor(20, 30, 60);
    ClearScreen();
    // The same colour pixman is given below in premultiplied 16-bit form.
    SetDrawColorValue(0x80FF8040u);
    const std::vector<Spot>& spots = Spots();
    for (auto _ : state) {
        for (const Spot& s : spots) DrawRectangle(s.x, s.y, kSize, kSize, 1);
    }
    // One item is one rectangle, so rates compare directly with the pixman benchmark.
    state.SetItemsProcessed(state.iterations() * kCount);
    EndFrame();
    headless::StopEngine();
}
BENCHMARK(BM_DrawRectangleFilledBlended)->Unit(benchmark::kMillisecond);

void BM_PixmanFillRectanglesOver(benchmark::State& state) {
    // Filled with the colour the engine's back buffer was cleared to, so both start from the same
    // picture.
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFF141E3Cu);
    // pixman draws straight into the vector's memory with a stride of 4 bytes per pixel. The image
    // is released before the vector goes out of scope.
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
    // Premultiplied 16-bit channels of 0x80FF8040.
    pixman_color_t colour{0x8080, 0x4040, 0x2020, 0x8080};
    std::vector<pixman_rectangle16_t> rects;
    for (const Spot& s : Spots()) {
        // 49x49 to match the pixels DrawRectangle covers. The coordinates stay below 800, so they
        // fit int16_t.
        rects.push_back({int16_t(s.x), int16_t(s.y), uint16_t(kSize - 1), uint16_t(kSize - 1)});
    }
    for (auto _ : state) {
        // Each iteration blends the whole set again over the result of the last one, as the engine
        // benchmark does.
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, target, &colour, int(rects.size()), rects.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    pixman_image_unref(target);
}
BENCHMARK(BM_PixmanFillRectanglesOver)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
