// Image drawing and loading on the software device, next to pixman doing the same work:
// a 50x50 alpha-blended sprite (point sampling) and a full-screen wrapped background
// scaled 640x480 -> 800x600 with bilinear filtering; then JPEG and PNG loads of 800x600.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <vector>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/image_drawing.h"
#include "engine/graphics/images.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "platform/gfxutil/image_codecs.h"
#include "support/headless/headless_engine.h"

namespace {

// This is the screen size for the engine and for the pixman destinations.
constexpr int kScreenW = 800, kScreenH = 600;

// A picture with smooth areas and detail, so the codecs have realistic work.
gfxutil::Picture TestPicture(uint32_t w, uint32_t h, bool alpha) {
    gfxutil::Picture p;
    p.Allocate(w, h);
    // A fixed seed gives every run the same picture; noise takes five bits of the generator's
    // state, 0 to 31.
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint32_t noise = (seed >> 16) & 0x1F;
            uint32_t r = (x * 255 / w + noise) & 0xFF, g = (y * 255 / h) & 0xFF, b = ((x ^ y) + noise) & 0xFF;
            // Alpha ramps from 0 at the top-left to just under 255 at the bottom-right: for 50 x
            // 50, texel (49, 49) gets 98 * 255 / 100 = 249.
            uint32_t a = alpha ? ((x + y) * 255 / (w + h)) & 0xFF : 0xFF;
            p.Row(y)[x] = a << 24 | r << 16 | g << 8 | b;
        }
    return p;
}

// Encodes p as PNG, and alpha chooses whether the alpha channel is written.
std::vector<uint8_t> Png(const gfxutil::Picture& p, bool alpha) {
    std::vector<uint8_t> out;
    gfxutil::EncodePng(p, alpha, out);
    return out;
}

// Starts the headless engine on construction and stops it on destruction, so the engine lives
// exactly as long as the object.
struct Engine {
    Engine() { headless::StartUnpacedEngine(kScreenW, kScreenH); }
    ~Engine() { headless::StopEngine(); }
};

Engine* gBenchEngine = nullptr;

void BM_SpriteAlpha50_Engine(benchmark::State& state) {
    std::vector<uint8_t> png = Png(TestPicture(50, 50, true), true);
    // Loads the encoded PNG through the engine, and h is the handle the draws and FreeImage use.
    uint32_t h = LoadImageFromMemory(png.data(), uint32_t(png.size()));
    SetTextureFilter(0);
    int i = 0;
    for (auto _ : state) {
        // i & 63 and (i >> 6) & 63 walk a 64 x 64 grid of positions, so 4,096 draws pass before a
        // position repeats.
        DrawImage(h, 100 + (i & 63), 100 + ((i >> 6) & 63), 0);
        ++i;
    }
    // Closes the frame the draws went into before the image is freed.
    EndFrame();
    FreeImage(h);
}

void BM_SpriteAlpha50_Pixman(benchmark::State& state) {
    gfxutil::Picture pic = TestPicture(50, 50, true);
    for (uint32_t& c : pic.pixels) {  // pixman wants premultiplied colour
        uint32_t a = c >> 24;
        // This premultiply truncates: channel 200 at alpha 128 gives 25,600 / 255 = 100.
        uint32_t r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255, b = (c & 0xFF) * a / 255;
        c = a << 24 | r << 16 | g << 8 | b;
    }
    std::vector<uint32_t> screen(size_t(kScreenW) * kScreenH, 0xFF000000u);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 50, 50, pic.pixels.data(), 50 * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH, screen.data(), kScreenW * 4);
    int i = 0;
    for (auto _ : state) {
        // Positions follow the same 64 x 64 walk as the engine benchmark.
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 100 + (i & 63), 100 + ((i >> 6) & 63),
                                 50, 50);
        ++i;
    }
    // Keeps screen, and with it the composites, from being treated as dead.
    benchmark::DoNotOptimize(screen.data());
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void BM_WrappedBilinear640To800_Engine(benchmark::State& state) {
    std::vector<uint8_t> png = Png(TestPicture(640, 480, false), false);
    uint32_t h = LoadImageFromMemory(png.data(), uint32_t(png.size()));
    // Stretches the 640 x 480 image to the full screen.
    SetImageSize(h, kScreenW, kScreenH);
    SetTextureFilter(1);
    int offset = 1;
    for (auto _ : state) {
        DrawImageWrapped(h, 0, 0, offset, 0, 0);
        // offset cycles 1, 2, ..., 799 and back to 1, since 799 % 799 + 1 = 1.
        offset = offset % 799 + 1;
    }
    EndFrame();
    // Filter 0 is set again, as in BM_SpriteAlpha50_Engine, so later benchmarks do not inherit
    // filter 1.
    SetTextureFilter(0);
    FreeImage(h);
}

void BM_WrappedBilinear640To800_Pixman(benchmark::State& state) {
    gfxutil::Picture pic = TestPicture(640, 480, false);
    std::vector<uint32_t> screen(size_t(kScreenW) * kScreenH, 0xFF000000u);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, pic.pixels.data(), 640 * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH, screen.data(), kScreenW * 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);  // the wrap, in one call
    int offset = 1;
    for (auto _ : state) {
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(640.0 / kScreenW),
                                    pixman_double_to_fixed(480.0 / kScreenH));
        // The shift is offset scaled to source pixels with integer division: offset 10 gives -8
        // and offset 1 gives 0.
        pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(-offset * 640 / kScreenW), 0);
        pixman_image_set_transform(src, &t);
        // SRC replaces every destination pixel with the opaque source.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kScreenW, kScreenH);
        offset = offset % 799 + 1;
    }
    benchmark::DoNotOptimize(screen.data());
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// Each iteration loads and frees one image, and a handle of 0 marks the benchmark as failed. Bytes
// processed count the encoded input.
void LoadFromMemory(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    for (auto _ : state) {
        uint32_t h = LoadImageFromMemory(bytes.data(), uint32_t(bytes.size()));
        if (!h) state.SkipWithError("load failed");
        FreeImage(h);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_LoadPng800x600(benchmark::State& state) { LoadFromMemory(state, Png(TestPicture(800, 600, false), false)); }

void BM_LoadJpeg800x600(benchmark::State& state) {
    std::vector<uint8_t> jpeg;
    gfxutil::EncodeJpeg(TestPicture(800, 600, false), 90, jpeg);
    LoadFromMemory(state, jpeg);
}

void BM_DecodePng800x600(benchmark::State& state) {
    std::vector<uint8_t> png = Png(TestPicture(800, 600, false), false);
    gfxutil::Picture out;
    // out is reused, so each decode writes into the same Picture.
    for (auto _ : state) gfxutil::DecodePng(png.data(), png.size(), out);
}

void BM_DecodeJpeg800x600(benchmark::State& state) {
    std::vector<uint8_t> jpeg;
    gfxutil::EncodeJpeg(TestPicture(800, 600, false), 90, jpeg);
    gfxutil::Picture out;
    for (auto _ : state) gfxutil::DecodeJpeg(jpeg.data(), jpeg.size(), out);
}

}  // namespace

BENCHMARK(BM_SpriteAlpha50_Engine);
BENCHMARK(BM_SpriteAlpha50_Pixman);
BENCHMARK(BM_WrappedBilinear640To800_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrappedBilinear640To800_Pixman)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPng800x600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpeg800x600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng800x600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg800x600)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The engine starts before any benchmark runs and stops when main returns, after Shutdown.
    Engine engine;
    gBenchEngine = &engine;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
