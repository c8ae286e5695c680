// Text in the default 12-pixel bold Courier and a 20-pixel Verdana on an 800x600 back
// buffer: drawing a 20-character line once the glyphs are cached, centred and not, and
// measuring a text.

#include <cstdint>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/scene.h"
#include "engine/text/fonts.h"
#include "support/headless/headless_engine.h"

namespace {

constexpr const char* kLine = "SCORE 0001250 WAVE 7";  // 20 characters

struct Engine {
    Engine() {
        headless::StartUnpacedEngine(800, 600);
        SetClearColor(20, 30, 60);
        ClearScreen();
        BeginScene();
        SetDrawColorValue(0xFFFFE080u);
        verdana = LoadFont("Verdana", 20, 0, 0, 0);
    }
    void Stop() {
        EndFrame();
        headless::StopEngine();
    }
    int32_t verdana = 0;
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

void BM_DrawTextLine(benchmark::State& state) {
    Engine& e = TheEngine();
    SelectFont(state.range(0) ? e.verdana : 1);
    const uint8_t centred = uint8_t(state.range(1));
    DrawText(400, 300, kLine, centred, centred);  // warms the glyph cache
    for (auto _ : state) DrawText(400, 300, kLine, centred, centred);
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_DrawTextLine)
    ->ArgNames({"verdana20", "centred"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_GetTextWidth(benchmark::State& state) {
    Engine& e = TheEngine();
    SelectFont(state.range(0) ? e.verdana : 1);
    for (auto _ : state) benchmark::DoNotOptimize(GetTextWidth(kLine));
}
BENCHMARK(BM_GetTextWidth)->ArgName("verdana20")->Arg(0)->Arg(1);

// A font made from nothing: fontconfig's choice, the face opened and its first glyphs.
void BM_LoadFontAndFirstLine(benchmark::State& state) {
    TheEngine();
    for (auto _ : state) {
        int32_t h = LoadFont("Impact", 24, 0, 0, 0);
        SelectFont(h);
        DrawText(10, 10, kLine, 0, 0);
        FreeFont(h);
    }
}
BENCHMARK(BM_LoadFontAndFirstLine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheEngine().Stop();  // before the statics of the engine's libraries go
    return 0;
}
