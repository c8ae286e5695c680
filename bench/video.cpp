// Video decoding: a 100-frame 256x256 animated GIF read whole by the engine's decoder,
// next to giflib doing the same work in the same run (LZW decoding, colours, screen-sized
// 32-bit frames lowest row first, transparency and disposal); and one 640x480 Motion JPEG
// AVI frame decoded, scaled to 256x256 and copied into the video's texture.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/frame/engine_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/video/avi_player.h"
#include "engine/video/gif_animation.h"
#include "platform/os/temp_dir.h"
#include "support/headless/headless_engine.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kSide = 256, kFrames = 100;

int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A moving colour ramp with a patch of noise and a bright disc; from the second frame on
// index 0 is transparent, as in an animation that leaves parts of the last frame showing.
Bytes MakeAnimation() {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {GifByteType(i), GifByteType((i * 3) & 255), GifByteType(255 - i)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map);
    std::vector<GifByteType> row(kSide);
    uint32_t seed = 1;
    for (int f = 0; f < kFrames; ++f) {
        GraphicsControlBlock gcb{1, false, 4, f == 0 ? NO_TRANSPARENT_COLOR : 0};
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&gcb, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
        EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr);
        int cx = 40 + f * 2, cy = 128 + (f % 20) * 3;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                int v = ((x * 3 + y * 5 + f * 7) / 8) & 255;
                if (x >= 160 && x < 224 && y >= 32 && y < 96) {
                    seed = seed * 1103515245u + 12345u;
                    v = int(seed >> 24);
                }
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 900) v = 0;
                row[size_t(x)] = GifByteType(v);
            }
            EGifPutLine(gif, row.data(), kSide);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

const Bytes& Animation() {
    static const Bytes bytes = MakeAnimation();
    return bytes;
}

struct MemoryReader {
    const Bytes* bytes;
    size_t position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    size_t n = std::min(size_t(length), r->bytes->size() - r->position);
    std::memcpy(out, r->bytes->data() + r->position, n);
    r->position += n;
    return int(n);
}

// giflib decodes; the frames are then made exactly as the engine makes them.
void GiflibFrames(const Bytes& bytes, std::vector<std::vector<uint32_t>>& frames) {
    MemoryReader reader{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) std::abort();
    const int w = gif->SWidth, h = gif->SHeight;
    std::vector<uint32_t> canvas(size_t(w) * h, 0xFF000000u);
    frames.resize(size_t(gif->ImageCount));
    for (int n = 0; n < gif->ImageCount; ++n) {
        const SavedImage& image = gif->SavedImages[n];
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, n, &gcb);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i) {
            const GifColorType& c = map->Colors[i < map->ColorCount ? i : 0];
            uint32_t alpha = i == gcb.TransparentColor ? 0u : 255u;
            lut[i] = alpha << 24 | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        }
        std::vector<uint32_t>& frame = frames[size_t(n)];
        frame.assign(size_t(w) * h, 0u);
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height && d.Top + y < h; ++y) {
            uint32_t* out = frame.data() + size_t(h - 1 - d.Top - y) * w + d.Left;
            const GifByteType* in = image.RasterBits + size_t(y) * d.Width;
            for (int x = 0; x < d.Width && d.Left + x < w; ++x) out[x] = lut[in[x]];
        }
        for (size_t i = 0; i < frame.size(); ++i) {
            if ((frame[i] >> 24) == 0) frame[i] = canvas[i];
            canvas[i] = frame[i];
        }
    }
    DGifCloseFile(gif, &error);
}

void BM_GifKestrix(benchmark::State& state) {
    const Bytes& bytes = Animation();
    for (auto _ : state) {
        GifAnimation gif;
        if (!gif.Open(bytes.data(), bytes.size())) state.SkipWithError("the animation did not decode");
        benchmark::DoNotOptimize(gif.GetFramePixels(kFrames - 1));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_GifKestrix)->Unit(benchmark::kMillisecond);

void BM_GifGiflib(benchmark::State& state) {
    const Bytes& bytes = Animation();
    // Both decoders must agree before their speeds mean anything.
    GifAnimation ours;
    std::vector<std::vector<uint32_t>> theirs;
    GiflibFrames(bytes, theirs);
    if (!ours.Open(bytes.data(), bytes.size()) || int(theirs.size()) != ours.FrameCount() ||
        std::memcmp(theirs.back().data(), ours.GetFramePixels(kFrames - 1), theirs.back().size() * 4) != 0)
        state.SkipWithError("giflib and the engine disagree");
    for (auto _ : state) {
        std::vector<std::vector<uint32_t>> frames;
        GiflibFrames(bytes, frames);
        benchmark::DoNotOptimize(frames.back().data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_GifGiflib)->Unit(benchmark::kMillisecond);

struct Engine {
    Engine() { headless::StartUnpacedEngine(800, 600); }
    ~Engine() { headless::StopEngine(); }
};

// 30 frames of ffmpeg's detailed test pattern, 640x480 Motion JPEG at good quality, the
// shape of the game's intro; frames are shown in turn, each a real decode.
void BM_MjpegFrameIntoTexture(benchmark::State& state) {
    static Engine engine;
    std::string path = os::PrivateTempDir() + "bench-intro.avi";
    std::string command =
        "ffmpeg -nostdin -y -v error -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v 30 "
        "-c:v mjpeg -q:v 3 '" +
        path + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("ffmpeg could not make the video");
        return;
    }
    AviVideo* video = OpenAviVideo(path.c_str(), true);
    if (!video) {
        state.SkipWithError("the video did not open");
        return;
    }
    uint32_t n = 0;
    for (auto _ : state) {
        ShowAviFrame(*video, n);
        n = (n + 1) % video->length;
    }
    state.SetItemsProcessed(state.iterations());
    ReleaseAviVideo(video);
}
BENCHMARK(BM_MjpegFrameIntoTexture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
