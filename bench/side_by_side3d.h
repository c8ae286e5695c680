#pragma once
// A 3D scene drawn frame for frame by the software device and by an llvmpipe peer at the
// same number of threads: the benchmark's time is the device's, and the counter `ratio`
// (device time / llvmpipe time over the same frames) holds whatever the machine's speed
// or load that day.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/llvmpipe_peer.h"
#include "platform/gfx/pipeline3d/workers3d.h"

namespace benchsupport {

// 1 and the threads the device uses by default (KESTRIX_THREADS or the processors the
// process may run on).
inline std::vector<int> SideBySideThreadCounts() {
    std::vector<int> counts = {1};
    if (gfx::Threads3D() > 1) counts.push_back(gfx::Threads3D());
    return counts;
}

// One peer per thread count, forked before the benchmarks start any thread.
inline std::map<int, std::unique_ptr<LlvmpipePeer>> ForkPeers(const LlvmpipePeer::MakeScene& make,
                                                              const LlvmpipePeer::Picture& picture) {
    std::map<int, std::unique_ptr<LlvmpipePeer>> peers;
    for (int threads : SideBySideThreadCounts())
        peers[threads] = std::make_unique<LlvmpipePeer>(threads, make, picture);
    return peers;
}

// Processor time of the whole process (the peer is another).
inline double ProcessCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Times `deviceFrame` against the peer's frame, alternately, on `threads` threads each.
inline void RunSideBySide(benchmark::State& state, int threads, const std::function<void()>& deviceFrame,
                          LlvmpipePeer& peer) {
    gfx::test::SetThreads3D(threads);
    // The device's frame ends when its draws are drawn, not when they are recorded.
    auto frame = [&] {
        deviceFrame();
        gfx::test::FinishDraws3D();
    };
    // Workers started and caches warm on both sides before the first timed frame.
    frame();
    if (peer.Frame() < 0) {
        state.SkipWithError("no llvmpipe peer (OSMesa context)");
        return;
    }
    double device = 0, mesa = 0, fastestDevice = 1e30, fastestMesa = 1e30, cpu = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        frame();
        double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ProcessCpuSeconds() - cpuStart;
        double m = peer.Frame();
        if (m < 0) {
            state.SkipWithError("the llvmpipe peer stopped");
            return;
        }
        state.SetIterationTime(d);
        device += d;
        mesa += m;
        fastestDevice = std::min(fastestDevice, d);
        fastestMesa = std::min(fastestMesa, m);
    }
    state.counters["threads"] = threads;
    state.counters["llvmpipe_ms"] = mesa / double(state.iterations()) * 1e3;
    state.counters["ratio"] = device / mesa;
    // The fastest frames of each, the least disturbed by the rest of the machine.
    state.counters["fastest_ratio"] = fastestDevice / fastestMesa;
    state.counters["fastest_ms"] = fastestDevice * 1e3;
    // The processor time of all the device's threads: what sharing costs beyond the work.
    state.counters["cpu_ms"] = cpu / double(state.iterations()) * 1e3;
    gfx::test::SetThreads3D(0);
}

// Registers `name`/threads:N for each thread count of the peers.
inline void RegisterSideBySide(const std::string& name, std::map<int, std::unique_ptr<LlvmpipePeer>>& peers,
                               const std::function<void(benchmark::State&, int, LlvmpipePeer&)>& run) {
    for (auto& [threads, peer] : peers) {
        LlvmpipePeer* p = peer.get();
        int t = threads;
        benchmark::RegisterBenchmark((name + "/threads:" + std::to_string(t)).c_str(),
                                     [run, p, t](benchmark::State& state) { run(state, t, *p); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace benchsupport
