// The software device's heaviest 2D work, and pixman doing the same work in the same run.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/present.h"
#include "platform/os/window.h"
#include "support/headless/software_device.h"

namespace {

// This is the software device's frame size, and the pixman destinations use the same size.
constexpr uint32_t kW = 800, kH = 600;

// Sets up a software device in the 2D state the benchmarks draw with and leaves it inside a scene.
// The constructor ends with BeginScene and the destructor starts with EndScene, so code that ends
// the scene itself must begin it again before returning.
struct Bench {
    gfx::Factory* factory = nullptr;
    gfx::Device* device = nullptr;
    os::Window* window = nullptr;

    explicit Bench(bool withWindow = false) {
        factory = gfx::CreateFactory(gfx::kSdkVersion);
        if (withWindow) {
            // Without a display the window is a headless driver's, which must be asked for.
            const char* x = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            // A non-empty DISPLAY or WAYLAND_DISPLAY leaves the driver choice alone. The overwrite
            // flag 0 also keeps any SDL_VIDEODRIVER already set.
            if (!(x && *x) && !(wayland && *wayland)) setenv("SDL_VIDEODRIVER", "dummy", 0);
            os::WindowClass wc;
            wc.name = "GfxBench";
            // Every message is answered with 0, because the window serves only as a present
            // target.
            wc.proc = [](os::Window*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
            os::RegisterWindowClass(wc);
            os::WindowParams wp;
            wp.className = "GfxBench";
            wp.style = os::kStyleCaption;
            wp.width = int(kW);
            wp.height = int(kH);
            wp.backBufferWidth = int(kW);
            wp.backBufferHeight = int(kH);
            window = os::CreateWindow(wp);
            gfx::test::PaceHeadlessPresents(false);  // the cost of a present, not the refresh
        }
        // window stays null unless withWindow was given; BM_ClearPresent checks that a window was
        // actually made.
        device = headless::MakeSoftwareDevice(factory, kW, kH, window);
        // The engine's 2D state.
        device->SetFVF(gfx::kFvfTLVertex);
        device->SetRenderState(gfx::kRsZEnable, 0);
        device->SetRenderState(gfx::kRsLighting, 0);
        // Source-alpha blending gives result = src * a + dst * (1 - a).
        device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
        device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
        device->SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
        // Colour and alpha are both the texture times the vertex colour.
        device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
        device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
        device->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
        device->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopModulate);
        device->SetTextureStageState(0, gfx::kTssAlphaArg1, gfx::kTaTexture);
        device->SetTextureStageState(0, gfx::kTssAlphaArg2, gfx::kTaDiffuse);
        // Clamping on both axes keeps texels at a quad's edge from wrapping around to the
        // texture's far side.
        for (uint32_t s : {gfx::kSampAddressU, gfx::kSampAddressV}) device->SetSamplerState(0, s, gfx::kAddressClamp);
        // The frame is cleared once to 0xFF203040, the same value the pixman destinations start
        // from.
        device->Clear(0, nullptr, gfx::kClearTarget, 0xFF203040u, 1.0f, 0);
        device->BeginScene();
    }
    ~Bench() {
        device->EndScene();
        gfx::SafeRelease(device);
        gfx::SafeRelease(factory);
        if (window) {
            os::DestroyWindow(window);
            os::UnregisterWindowClass("GfxBench");
        }
    }

    // Draws one screen-space rectangle as a two-triangle strip, ordered bottom-left, top-left,
    // bottom-right, top-right, with z = 0 and rhw = 1. u1 and v1 set how much of the texture it
    // spans: 50.0f / 64 maps a 50-pixel quad onto 50 of 64 texels.
    void Quad(float l, float t, float r, float b, uint32_t colour, float u1 = 1, float v1 = 1) {
        gfx::TLVertex v[4] = {{l, b, 0, 1, colour, 0, v1},
                              {l, t, 0, 1, colour, 0, 0},
                              {r, b, 0, 1, colour, u1, v1},
                              {r, t, 0, 1, colour, u1, 0}};
        device->DrawPrimitiveUP(gfx::kTriangleStrip, 2, v, sizeof(gfx::TLVertex));
    }

    // Makes a one-level A8R8G8B8 texture and copies argb row by row, since lr.pitch may exceed w *
    // 4 bytes. argb must hold at least w * h pixels, and the caller releases the texture.
    gfx::Texture* Texture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
        gfx::Texture* t = nullptr;
        device->CreateTexture(w, h, 1, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &t);
        gfx::LockedRect lr;
        t->LockRect(0, &lr, nullptr, 0);
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch, argb.data() + size_t(y) * w, w * 4);
        t->UnlockRect(0);
        return t;
    }
};

// A sprite with a soft round edge: transparent, translucent and opaque texels.
std::vector<uint32_t> SpritePixels(uint32_t w, uint32_t h) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            int dx = int(x) - int(w) / 2, dy = int(y) - int(h) / 2;
            // r is (w/2)^2. For w = 64, d above 1,024 gives alpha 0, d from 769 to 1,024 gives
            // 128, and the centre out to a radius of about 27.7 is opaque. Only w sizes the
            // circle.
            int d = dx * dx + dy * dy, r = int(w) * int(w) / 4;
            uint32_t a = d > r ? 0 : (d > r * 3 / 4 ? 128 : 255);
            // Alpha goes in the top byte, and the colour bits ramp with x and y.
            p[size_t(y) * w + x] = a << 24 | (x * 5 & 0xFF) << 16 | (y * 5 & 0xFF) << 8 | 0x40;
        }
    return p;
}

// Scales each colour channel by alpha with rounding and keeps alpha itself: channel 200 at alpha
// 128 gives (25,600 + 127) / 255 = 100.
std::vector<uint32_t> Premultiplied(std::vector<uint32_t> p) {
    for (uint32_t& c : p) {
        uint32_t a = c >> 24;
        auto m = [&](int s) { return ((c >> s & 0xFF) * a + 127) / 255 << s; };
        c = a << 24 | m(16) | m(8) | m(0);
    }
    return p;
}

void BM_ClearPresent(benchmark::State& state) {
    // A nonzero range(0) asks for a window, so the run also pays for presenting into it.
    Bench b(state.range(0) != 0);
    if (state.range(0) && !b.window) {
        state.SkipWithError("no window");
        return;
    }
    // Present runs outside a scene here. BeginScene after the loop restores the state the
    // destructor's EndScene expects.
    b.device->EndScene();
    for (auto _ : state) {
        b.device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        b.device->Present();
    }
    b.device->BeginScene();
}
// The benchmark is registered twice, window=0 without a window and window=1 with one.
BENCHMARK(BM_ClearPresent)->Arg(0)->Arg(1)->ArgName("window")->Unit(benchmark::kMicrosecond);

void BM_TenThousandBlendedRects(benchmark::State& state) {
    Bench b;
    b.device->SetTexture(0, nullptr);
    std::mt19937 rng(1);
    std::vector<std::pair<float, float>> at(10000);
    // A fixed seed makes every run draw the same rectangles. x below 750 and y below 550 keep each
    // 50 x 50 rectangle on screen.
    for (auto& p : at) p = {float(rng() % (kW - 50)), float(rng() % (kH - 50))};
    for (auto _ : state)
        for (auto [x, y] : at) b.Quad(x, y, x + 50, y + 50, 0x80FF8040u);
    // Each rectangle counts as one item, 10,000 per iteration.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TenThousandBlendedRects)->Unit(benchmark::kMillisecond);

void BM_FullScreenBlendedFill(benchmark::State& state) {
    Bench b;
    b.device->SetTexture(0, nullptr);
    for (auto _ : state) b.Quad(0, 0, kW, kH, 0x80FF8040u);
    // Items are pixels, 480,000 per iteration.
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_FullScreenBlendedFill)->Unit(benchmark::kMicrosecond);

void BM_PixmanFullScreenBlendedFill(benchmark::State& state) {
    std::vector<uint32_t> dst(kW * kH, 0xFF203040u);
    // The destination starts at Bench's clear colour and wraps dst's memory, which must outlive d.
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dst.data(), kW * 4);
    pixman_color_t colour = {0x8080, 0x4040, 0x2020, 0x8080};  // 0x80FF8040 premultiplied
    pixman_image_t* s = pixman_image_create_solid_fill(&colour);
    // OVER with a solid source across the whole frame does the same blend as the device's
    // full-screen quad.
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    state.SetItemsProcessed(state.iterations() * kW * kH);
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_PixmanFullScreenBlendedFill)->Unit(benchmark::kMicrosecond);

void BM_Sprite50(benchmark::State& state) {
    Bench b;
    gfx::Texture* tex = b.Texture(64, 64, SpritePixels(64, 64));
    b.device->SetTexture(0, tex);
    b.device->SetSamplerState(0, gfx::kSampMagFilter, gfx::kFilterPoint);
    b.device->SetSamplerState(0, gfx::kSampMinFilter, gfx::kFilterPoint);
    float x = 0;
    for (auto _ : state) {
        // u and v stop at 50/64, so the 50 x 50 quad covers 50 x 50 texels, texel for texel with
        // point sampling.
        b.Quad(x, 100, x + 50, 150, 0xFFFFFFFFu, 50.0f / 64, 50.0f / 64);
        // x steps through 0, 7, ..., 700 and then wraps to 0, so the sprite always ends by x =
        // 750.
        x = x >= 700 ? 0 : x + 7;
    }
    // Each sprite counts 2,500 pixels.
    state.SetItemsProcessed(state.iterations() * 2500);
    b.device->SetTexture(0, nullptr);
    tex->Release();
}
BENCHMARK(BM_Sprite50);

void BM_PixmanSprite50(benchmark::State& state) {
    std::vector<uint32_t> dst(kW * kH, 0xFF203040u);
    // pixman's a8r8g8b8 format is premultiplied, so the straight-alpha sprite pixels are converted
    // first.
    std::vector<uint32_t> src = Premultiplied(SpritePixels(64, 64));
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dst.data(), kW * 4);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 64, 64, src.data(), 64 * 4);
    int x = 0;
    for (auto _ : state) {
        // Source origin 0,0 with a 50 x 50 size takes the same top-left texels the device's quad
        // samples.
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, x, 100, 50, 50);
        x = x >= 700 ? 0 : x + 7;
    }
    state.SetItemsProcessed(state.iterations() * 2500);
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_PixmanSprite50);

// A 640 x 480 opaque gradient with an xor pattern in the low byte, which the bilinear benchmarks
// stretch to full screen.
std::vector<uint32_t> Picture640() {
    std::vector<uint32_t> p(640 * 480);
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            p[y * 640 + x] = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF);
    return p;
}

void BM_BilinearFullScreen(benchmark::State& state) {
    Bench b;
    gfx::Texture* tex = b.Texture(640, 480, Picture640());
    b.device->SetTexture(0, tex);
    b.device->SetSamplerState(0, gfx::kSampMagFilter, gfx::kFilterLinear);
    b.device->SetSamplerState(0, gfx::kSampMinFilter, gfx::kFilterLinear);
    // u and v run from 0 to 1, so 640 x 480 texels stretch over 800 x 600 pixels with linear
    // filtering.
    for (auto _ : state) b.Quad(0, 0, kW, kH, 0xFFFFFFFFu);
    state.SetItemsProcessed(state.iterations() * kW * kH);
    b.device->SetTexture(0, nullptr);
    tex->Release();
}
BENCHMARK(BM_BilinearFullScreen)->Unit(benchmark::kMicrosecond);

void BM_PixmanBilinearFullScreen(benchmark::State& state) {
    std::vector<uint32_t> dst(kW * kH, 0xFF203040u);
    std::vector<uint32_t> src = Picture640();
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dst.data(), kW * 4);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 640, 480, src.data(), 640 * 4);
    pixman_transform_t t;
    // pixman's transform maps destination coordinates to source coordinates, so the scale is
    // 640/800 = 0.8 across and 480/600 = 0.8 down.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(640.0 / 800.0), pixman_double_to_fixed(480.0 / 600.0));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // PAD repeats the edge texels, like the clamp addressing Bench sets for the device.
    pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    state.SetItemsProcessed(state.iterations() * kW * kH);
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_PixmanBilinearFullScreen)->Unit(benchmark::kMicrosecond);

// A heavy play-screen frame: clear, a full-screen opaque background (an 800x600 picture in a
// 1024x1024 texture, drawn texel for texel), 60 alpha-blended 32x34 sprites from a sheet,
// 40 text glyphs of 10x16 and a translucent HUD bar, all through the engine's 2D states.
void BM_GameFrame(benchmark::State& state) {
    Bench b;
    // The background is 1,024 texels square, and its gradient repeats every 256 texels.
    std::vector<uint32_t> background(1024 * 1024);
    for (uint32_t y = 0; y < 1024; ++y)
        for (uint32_t x = 0; x < 1024; ++x)
            background[y * 1024 + x] = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x30;
    gfx::Texture* back = b.Texture(1024, 1024, background);
    gfx::Texture* sheet = b.Texture(64, 64, SpritePixels(64, 64));
    // The font texture holds the sprite pixels premultiplied.
    gfx::Texture* font = b.Texture(64, 64, Premultiplied(SpritePixels(64, 64)));
    b.device->SetSamplerState(0, gfx::kSampMagFilter, gfx::kFilterPoint);
    b.device->SetSamplerState(0, gfx::kSampMinFilter, gfx::kFilterPoint);
    std::mt19937 rng(3);
    std::vector<std::pair<float, float>> sprites(60);
    // A fixed seed of 3; x below 768 and y below 566 keep each 32 x 34 sprite on screen.
    for (auto& p : sprites) p = {float(rng() % (kW - 32)), float(rng() % (kH - 34))};
    for (auto _ : state) {
        b.device->Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
        b.device->SetTexture(0, back);
        // 800/1024 and 600/1024 map each texel to exactly one pixel.
        b.Quad(0, 0, kW, kH, 0xFFFFFFFFu, 800.0f / 1024, 600.0f / 1024);
        b.device->SetTexture(0, sheet);
        for (auto [x, y] : sprites) b.Quad(x, y, x + 32, y + 34, 0xFFFFFFFFu, 32.0f / 64, 34.0f / 64);
        b.device->SetTexture(0, font);
        for (int i = 0; i < 40; ++i)
            b.Quad(float(10 + i * 11), 10, float(20 + i * 11), 26, 0xFFFFFF00u, 10.0f / 64, 16.0f / 64);
        b.device->SetTexture(0, nullptr);
        // The HUD bar covers the bottom 30 rows, untextured, at alpha 0x80.
        b.Quad(0, 570, kW, kH, 0x80000000u);
    }
    // The texture is unbound before the three textures are released.
    b.device->SetTexture(0, nullptr);
    back->Release();
    sheet->Release();
    font->Release();
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
