/*
 * Checks that a looping buffer from sound::Device reaches SDL's audio output unchanged. SDL is
 * switched to its disk driver, which writes the output samples to the capture file. A 100-frame
 * stereo buffer filled with one fixed frame is played looping for 300 ms, and the file is then
 * scanned frame by frame. The device and buffer live in an inner scope, so both are destroyed
 * before the environment is restored and the capture is read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/device.h"
#include "tests/support/temp_dir.h"

namespace {

// Through SDL's disk driver, the system output writes exactly what the mixer made.
TEST(SystemOutput, DeviceFramesReachTheAudioDriver) {
    const std::string saved = std::getenv("SDL_AUDIODRIVER");
    kxtest::TempDir dir;
    const std::string capture = dir.file("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    {
        auto device = sound::Device::Create();
        ASSERT_NE(device, nullptr);
        sound::WaveFormat format;
        format.channels = 2;
        format.samplesPerSec = 44100;
        format.bitsPerSample = 16;
        // 16-bit stereo: 2 channels of 2 bytes give a 4-byte block, and 44100 blocks a second give
        // 176400 bytes a second.
        format.blockAlign = 4;
        format.avgBytesPerSec = 44100 * 4;
        sound::BufferDesc desc;
        desc.flags = sound::kBufferCtrlVolume;
        desc.bufferBytes = 400;
        desc.format = &format;
        std::unique_ptr<sound::Buffer> buffer;
        ASSERT_EQ(device->CreateBuffer(desc, &buffer), sound::kOk);
        uint8_t* data = nullptr;
        uint32_t size = 0;
        buffer->Lock(&data, &size);
        const int16_t frame[2] = {1234, -4321};
        // Steps one 4-byte frame at a time over whatever size Lock reports, writing left 1234 and
        // right -4321 into each.
        for (uint32_t i = 0; i < size; i += 4) {
            std::memcpy(data + i, frame, 4);
        }
        buffer->Unlock();
        buffer->Play(sound::kPlayLooping);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        buffer.reset();
    }
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(capture, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // 4096 bytes are 1024 frames. The later check asks for at least 2048 matching frames, about 46
    // ms at 44100 Hz.
    ASSERT_GE(bytes.size(), 4096u);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    int playedFrames = 0;
    int otherFrames = 0;  // anything but the voice or silence (after the voice went away)
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        if (samples[i] == 1234 && samples[i + 1] == -4321) {
            ++playedFrames;
        } else if (samples[i] != 0 || samples[i + 1] != 0) {
            ++otherFrames;
        }
    }
    EXPECT_GE(playedFrames, 2048);
    EXPECT_EQ(otherFrames, 0);
}

}  // namespace
