// The per-frame costs of the application frame: the clock read that paced loops spin on,
// one UpdateFrame with nothing to do (pump, input poll, scene), and a string replace.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/frame/engine_state.h"
#include "engine/frame/frame_update.h"
#include "engine/frame/timing.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/text/string_functions.h"
#include "support/headless/headless_engine.h"

static void BM_GetFrameTime(benchmark::State& state) {
    ResetTimer();
    double total = 0.0;
    for (auto _ : state) total += GetFrameTime();
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_GetFrameTime);

static void BM_UpdateFrameIdle(benchmark::State& state) {
    headless::StartUnpacedEngine(800, 600);
    for (auto _ : state) benchmark::DoNotOptimize(UpdateFrame());
    headless::StopEngine();
}
BENCHMARK(BM_UpdateFrameIdle);

static void BM_StrReplace1K(benchmark::State& state) {
    std::string text;
    while (text.size() < 1024) text += "name-score-wave ";
    String s(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(StrReplace(s, "-", " : "));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_StrReplace1K);

BENCHMARK_MAIN();
