// LZRW3-A coding throughput against zlib on the same bytes: the kinds of data the game
// packs (16-bit PCM audio, an uncompressed 32-bit bitmap, text) and a mix of all three.

#include <benchmark/benchmark.h>

#include <zlib.h>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/pack/lzrw3a.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// 44100 samples at 22050 Hz give the two seconds, each a signed 16-bit sample stored low byte
// first, so the result is 88200 bytes.
Bytes MakeAudio() {
    // Two seconds of 22050 Hz mono sound effects: square-wave blips, a noisy decaying
    // tone, and the silence between them.
    std::mt19937 rng(1);
    Bytes out;
    for (int i = 0; i < 44100; ++i) {
        double t = i / 22050.0;
        double v = 0;
        // The sound changes every 5000 samples in a cycle of three: samples 0 to 4999 are the
        // square wave, 5000 to 9999 the tone, 10000 to 14999 silence, then round again.
        switch ((i / 5000) % 3) {
        // The level flips every 25 samples, so one period is 50 samples, 441 Hz at this rate.
        case 0: v = ((i / 25) % 2 ? 6000 : -6000); break;
        // rng() % 64 - 32 adds noise from -32 to 31, and because t is the time from the start,
        // exp(-t) fades the tone over the whole two seconds rather than within each stretch.
        case 1: v = 9000 * std::sin(t * 2 * M_PI * 440) * std::exp(-t) + int(rng() % 64) - 32; break;
        default: v = 0; break;
        }
        auto s = std::int16_t(v);
        out.push_back(std::uint8_t(s));
        out.push_back(std::uint8_t(std::uint16_t(s) >> 8));
    }
    return out;
}

// Each pixel is written as four bytes, low byte first, giving 1 MiB in all; pixels outside the
// shapes are four zero bytes.
Bytes MakeBitmap() {
    // 512x512 32-bit sprite sheet: transparent background, flat-coloured shapes with
    // shaded edges.
    Bytes out;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            // Every 64x64 tile holds one disc: cx and cy run from -32 to 31 around the tile
            // centre, and d < 500 keeps pixels within a radius of about 22.
            int cx = x % 64 - 32, cy = y % 64 - 32;
            int d = cx * cx + cy * cy;
            std::uint32_t p = 0;
            if (d < 500) {
                // Shading falls from 255 at the centre to 89 at d = 499; the two lower channels
                // carry the tile column and row times 30, from 0 to 210.
                int shade = 255 - d / 3;
                p = 0xFF000000u | std::uint32_t(shade) << 16 | std::uint32_t((x / 64) * 30) << 8 |
                    std::uint32_t((y / 64) * 30);
            }
            for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(p >> (8 * k)));
        }
    }
    return out;
}

// Sixteen words picked with a fixed seed, about one in eleven followed by a full stop and newline;
// the loop ends at the first length of 400000 or more.
Bytes MakeText() {
    static const char* words[] = {"wave", "enemy",  "player", "score",  "the",  "fires",     "dives", "mothership",
                                  "and",  "points", "of",     "cannon", "shot", "formation", "bonus", "lives"};
    std::mt19937 rng(2);
    std::string s;
    while (s.size() < 400000) {
        s += words[rng() % 16];
        s += (rng() % 11 == 0) ? ".\n" : " ";
    }
    return Bytes(s.begin(), s.end());
}

// The buffers are built on first use and kept for the program's life; mix is declared last so the
// three parts it copies already exist. Any kind other than 0, 1 or 2 returns mix.
const Bytes& Data(int kind) {
    static const Bytes audio = MakeAudio();
    static const Bytes bitmap = MakeBitmap();
    static const Bytes text = MakeText();
    static const Bytes mix = [] {
        Bytes m = audio;
        m.insert(m.end(), bitmap.begin(), bitmap.end());
        m.insert(m.end(), text.begin(), text.end());
        return m;
    }();
    switch (kind) {
    case 0: return audio;
    case 1: return bitmap;
    case 2: return text;
    default: return mix;
    }
}

// Indexes without a check, so kind must be 0 to 3, the range every benchmark here registers.
const char* KindName(int kind) {
    static const char* names[] = {"pcm audio", "bitmap", "text", "mix"};
    return names[kind];
}

// The output holds the input size plus kCompressOverrun and is cut to the count CompressBlock
// reports in produced.
Bytes Lzrw3aEncode(const Bytes& in) {
    Bytes work(kCompressWorkAreaSize), out(in.size() + kCompressOverrun);
    std::size_t produced = 0;
    CompressBlock(kCompressAction, work.data(), in.data(), in.size(), out.data(), out.size(), produced);
    out.resize(produced);
    return out;
}

Bytes ZlibEncode(const Bytes& in, int level) {
    uLongf size = compressBound(uLong(in.size()));
    Bytes out(size);
    compress2(out.data(), &size, in.data(), uLong(in.size()), level);
    out.resize(size);
    return out;
}

// Throughput counts the plain bytes for every benchmark, encode or decode, so the figures compare
// on equal terms; ratio is packed over plain, e.g. 0.25 when 1000 bytes pack to 250.
void Finish(benchmark::State& state, const Bytes& plain, std::size_t packed) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(plain.size()));
    state.counters["ratio"] = double(packed) / double(plain.size());
    state.SetLabel(KindName(int(state.range(0))));
}

void BM_Lzrw3aDecode(benchmark::State& state) {
    const Bytes& plain = Data(int(state.range(0)));
    // The block is encoded once, outside the timed loop, so only decoding is measured.
    Bytes block = Lzrw3aEncode(plain);
    Bytes work(kCompressWorkAreaSize), out(plain.size());
    for (auto _ : state) {
        std::size_t produced = 0;
        bool ok =
            CompressBlock(kDecompressAction, work.data(), block.data(), block.size(), out.data(), out.size(), produced);
        if (!ok || produced != plain.size()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, plain, block.size());
}

void BM_InflateLevel(benchmark::State& state, int level) {
    const Bytes& plain = Data(int(state.range(0)));
    Bytes packed = ZlibEncode(plain, level);
    Bytes out(plain.size());
    for (auto _ : state) {
        // uncompress overwrites size with the bytes it produced, so it is reset to the buffer size
        // every iteration.
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, packed.data(), uLong(packed.size())) != Z_OK || size != plain.size())
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, plain, packed.size());
}
void BM_Inflate6(benchmark::State& state) { BM_InflateLevel(state, 6); }
void BM_Inflate9(benchmark::State& state) { BM_InflateLevel(state, 9); }

void BM_Lzrw3aEncode(benchmark::State& state) {
    const Bytes& plain = Data(int(state.range(0)));
    Bytes work(kCompressWorkAreaSize), out(plain.size() + kCompressOverrun);
    std::size_t produced = 0;
    for (auto _ : state) {
        CompressBlock(kCompressAction, work.data(), plain.data(), plain.size(), out.data(), out.size(), produced);
        benchmark::DoNotOptimize(out.data());
    }
    // The ratio uses produced from the last iteration; every iteration packs the same input.
    Finish(state, plain, produced);
}

void BM_DeflateLevel(benchmark::State& state, int level) {
    const Bytes& plain = Data(int(state.range(0)));
    Bytes out(compressBound(uLong(plain.size())));
    uLongf size = 0;
    for (auto _ : state) {
        // compress2 reads size as the room available and writes back the packed length, so it must
        // be reset before every call.
        size = uLongf(out.size());
        compress2(out.data(), &size, plain.data(), uLong(plain.size()), level);
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, plain, size);
}
void BM_Deflate6(benchmark::State& state) { BM_DeflateLevel(state, 6); }
void BM_Deflate9(benchmark::State& state) { BM_DeflateLevel(state, 9); }

// DenseRange(0, 3) runs each benchmark with kinds 0, 1, 2 and 3: audio, bitmap, text and mix.
BENCHMARK(BM_Lzrw3aDecode)->DenseRange(0, 3);
BENCHMARK(BM_Inflate6)->DenseRange(0, 3);
BENCHMARK(BM_Inflate9)->DenseRange(0, 3);
BENCHMARK(BM_Lzrw3aEncode)->DenseRange(0, 3);
BENCHMARK(BM_Deflate6)->DenseRange(0, 3);
BENCHMARK(BM_Deflate9)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
