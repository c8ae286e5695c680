// The cost of the software mixer and of streamed MP3 decoding.
//   Mix32Voices: one second of 44100 Hz output from 32 playing voices (half resampled from
//   22050 Hz, all with volume and pan), in 1024-frame callbacks as the audio thread pulls it.
//   PlainCopy32Voices: copying the same number of 16-bit samples, for scale.
//   DecodeMp3ThreeMinutes: a 3-minute 128 kbit/s stereo MP3 decoded and mixed completely.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound/device.h"
#include "platform/sound/mixer.h"
#include "platform/stream/mp3_stream.h"

namespace {

// Voice count for Mix32Voices, and the multiplier for the sample count in PlainCopy32Voices.
constexpr int kVoices = 32;
constexpr int kFramesPerSecond = 44100;
// 44100 / 1024 gives 43 full mixes of 1024 frames and a last one of 68 frames for each simulated
// second.
constexpr int kCallbackFrames = 1024;

// Counts only the CPU time of the calling thread, so time spent blocked or waiting is left out.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Each iteration stands for one second of audio, so CPU seconds per iteration x 100 is the
// share of one core the work takes in real time.
void ReportCorePercent(benchmark::State& state, double cpuStart) {
    const double cpu = ThreadCpuSeconds() - cpuStart;
    // cpuStart is read after setup, so setup time is not counted. For example, 0.05 CPU seconds
    // over 10 iterations gives 0.5.
    state.counters["core_percent"] = 100.0 * cpu / static_cast<double>(state.iterations());
}

// Interleaved 16-bit samples in host byte order, with the same value in every channel and an
// amplitude of 12000.
std::vector<uint8_t> Tone(int frames, int channels, double hz, int rate) {
    std::vector<uint8_t> bytes(static_cast<size_t>(frames) * channels * 2);
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) {
            std::memcpy(&bytes[(static_cast<size_t>(i) * channels + c) * 2], &v, 2);
        }
    }
    return bytes;
}

void Mix32Voices(benchmark::State& state) {
    sound::Mixer mixer;
    auto device = sound::Device::CreateOn(mixer);
    std::vector<std::unique_ptr<sound::Buffer>> voices;
    for (int v = 0; v < kVoices; ++v) {
        // Odd voices run at 22050 Hz. Voices with v % 4 of 0 or 1 are mono, so 16 voices are mono,
        // 16 are stereo, and 16 run at each rate.
        const int rate = v % 2 ? 22050 : 44100;
        const int channels = v % 4 < 2 ? 1 : 2;
        sound::WaveFormat format;
        format.channels = static_cast<uint16_t>(channels);
        format.samplesPerSec = static_cast<uint32_t>(rate);
        format.bitsPerSample = 16;
        format.blockAlign = static_cast<uint16_t>(channels * 2);
        // A stereo 22050 Hz voice gives 4 x 22050 = 88200 bytes per second.
        format.avgBytesPerSec = format.blockAlign * format.samplesPerSec;
        // Each buffer holds one second at its own rate. Tones run from 200 Hz for voice 0 to 1347
        // Hz for voice 31.
        auto bytes = Tone(rate, channels, 200 + 37 * v, rate);
        sound::BufferDesc desc;
        desc.flags = sound::kBufferCtrlVolume | sound::kBufferCtrlPan | sound::kBufferCtrlFrequency;
        desc.bufferBytes = static_cast<uint32_t>(bytes.size());
        desc.format = &format;
        std::unique_ptr<sound::Buffer> buffer;
        device->CreateBuffer(desc, &buffer);
        uint8_t* data = nullptr;
        uint32_t size = 0;
        buffer->Lock(&data, &size);
        std::memcpy(data, bytes.data(), size);
        buffer->Unlock();
        // The volume values cycle through 0, -300, -600, -900 and -1200.
        buffer->SetVolume(-300 * (v % 5));
        // The pan steps from -5000 for voice 0 to 4300 for voice 31.
        buffer->SetPan(-5000 + 300 * v);
        // Looping keeps the one-second buffers playing for every iteration.
        buffer->Play(sound::kPlayLooping);
        voices.push_back(std::move(buffer));
    }
    // Room for 1024 interleaved two-channel frames, reused by each Mix call.
    std::vector<int16_t> out(kCallbackFrames * 2);
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        for (int done = 0; done < kFramesPerSecond; done += kCallbackFrames) {
            // The min shortens the last call of each second to the 68 frames that remain.
            mixer.Mix(out.data(), std::min(kCallbackFrames, kFramesPerSecond - done));
        }
        benchmark::DoNotOptimize(out.data());
    }
    ReportCorePercent(state, cpuStart);
}
BENCHMARK(Mix32Voices)->Unit(benchmark::kMillisecond);

void PlainCopy32Voices(benchmark::State& state) {
    // 32 x 44100 x 2 = 2,822,400 samples, about 5.6 MB, as many as a second of 32 stereo voices.
    const size_t samples = static_cast<size_t>(kVoices) * kFramesPerSecond * 2;
    std::vector<int16_t> from(samples, 3);
    std::vector<int16_t> to(samples);
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), samples * sizeof(int16_t));
        benchmark::DoNotOptimize(to.data());
        // ClobberMemory makes the copied memory count as observed, so the copy is not dropped.
        benchmark::ClobberMemory();
    }
    ReportCorePercent(state, cpuStart);
}
BENCHMARK(PlainCopy32Voices)->Unit(benchmark::kMillisecond);

// A 3-minute MP3 made once with sox and lame in a private temporary directory.
struct ThreeMinuteMp3 {
    std::filesystem::path dir;
    // Stays empty unless both tools succeeded, and DecodeMp3ThreeMinutes skips when it is empty.
    std::string path;
    ThreeMinuteMp3() {
        // mkdtemp fills in the XXXXXX in place, so the pattern string becomes the directory's
        // name.
        std::string pattern = (std::filesystem::temp_directory_path() / "kxbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            return;
        }
        dir = pattern;
        const std::string wav = (dir / "music.wav").string();
        const std::string mp3 = (dir / "music.mp3").string();
        // The && runs lame only after sox has written the 180-second WAV, and the paths are
        // single-quoted for the shell.
        const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + wav +
                                "' synth 180 sine 220-880 sine 330 vol 0.4 && lame --quiet -b 128 '" + wav + "' '" +
                                mp3 + "'";
        if (std::system(cmd.c_str()) == 0) {
            path = mp3;
        }
        // The WAV is removed whether or not encoding worked, and only the MP3 is kept.
        std::filesystem::remove(wav);
    }
    ~ThreeMinuteMp3() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing, even when dir is empty.
        std::filesystem::remove_all(dir, ec);
    }
};

void DecodeMp3ThreeMinutes(benchmark::State& state) {
    // Built on the first call and shared by every later run, then destroyed at program exit.
    static ThreeMinuteMp3 file;
    if (file.path.empty()) {
        state.SkipWithError("sox or lame missing");
        return;
    }
    std::vector<int16_t> out(kCallbackFrames * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        sound::Mixer mixer;
        // A fresh mixer and player in each iteration decode the file from its start.
        auto player = stream::Player::Open(file.path.c_str(), &mixer);
        if (!player) {
            state.SkipWithError("the MP3 does not open");
            return;
        }
        player->Run();
        // Reset so the counter reports a single pass. Frames are counted in whole 1024-frame
        // blocks.
        frames = 0;
        while (!player->AtEnd()) {
            mixer.Mix(out.data(), kCallbackFrames);
            frames += kCallbackFrames;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["audio_seconds"] = static_cast<double>(frames) / kFramesPerSecond;
}
BENCHMARK(DecodeMp3ThreeMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
