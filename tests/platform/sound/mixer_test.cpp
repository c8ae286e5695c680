/*
 * Tests the software mixer by pulling interleaved stereo 16-bit frames from it directly.
 * MixerFixture builds a Device on its own Mixer, fills buffers through Lock and Unlock, starts
 * them and calls Mixer::Mix itself, so results do not depend on an audio thread or on timing.
 * Helpers build PCM formats, little-endian sample bytes, a full-scale tone and the RMS level of
 * each channel in decibels. The tests compare those levels against volume and pan, which are given
 * in hundredths of a decibel, and also check frequency, interpolation, looping, position, sample
 * layouts, clipping and parameter checks. The last two tests cover device setup calls and creating
 * a device through SDL's audio driver variable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/sound/device.h"
#include "platform/sound/mixer.h"

namespace {

// Buffers with all three controls accept the setters, and a buffer created without them is refused
// in ControlsNotAskedForAreRefused.
constexpr uint32_t kAllControls = sound::kBufferCtrlFrequency | sound::kBufferCtrlPan | sound::kBufferCtrlVolume;

// Derives the frame size and byte rate, for example 2 channels of 16 bits give blockAlign 4 and
// 44100 * 4 = 176400 bytes per second. formatTag keeps its default, and only the compressed case
// sets it.
sound::WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    sound::WaveFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// A device on a private mixer, so the test pulls every frame itself.
struct MixerFixture : ::testing::Test {
    sound::Mixer mixer;
    // Declared after mixer, so it is built on a mixer that already exists and is destroyed before
    // that mixer.
    std::unique_ptr<sound::Device> device = sound::Device::CreateOn(mixer);

    // Creates the buffer, locks all of it, expects the locked size to equal the data length,
    // copies the data in and unlocks it.
    std::unique_ptr<sound::Buffer> MakeBuffer(const sound::WaveFormat& format, const std::vector<uint8_t>& bytes,
                                              uint32_t flags = kAllControls) {
        sound::BufferDesc desc;
        desc.flags = flags;
        desc.bufferBytes = static_cast<uint32_t>(bytes.size());
        desc.format = &format;
        std::unique_ptr<sound::Buffer> buffer;
        EXPECT_EQ(device->CreateBuffer(desc, &buffer), sound::kOk);
        uint8_t* data = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(buffer->Lock(&data, &size), sound::kOk);
        EXPECT_EQ(size, bytes.size());
        std::copy(bytes.begin(), bytes.end(), data);
        EXPECT_EQ(buffer->Unlock(), sound::kOk);
        return buffer;
    }

    // Two int16 values per frame, left then right, which is the layout RmsDb and the index checks
    // rely on.
    std::vector<int16_t> MixFrames(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        mixer.Mix(out.data(), frames);
        return out;
    }
};

// Low byte first, for example -2000 is 0xF830 and is written as 0x30 then 0xF8.
std::vector<uint8_t> Samples16(const std::vector<int16_t>& s) {
    std::vector<uint8_t> b(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        b[2 * i] = static_cast<uint8_t>(s[i] & 0xFF);
        b[2 * i + 1] = static_cast<uint8_t>((s[i] >> 8) & 0xFF);
    }
    return b;
}

// A full-scale 1 kHz sine, mono 16-bit at 44100 Hz.
std::vector<uint8_t> FullScaleTone(int frames) {
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // 1000 Hz at 44100 Hz gives exactly 1000 cycles per second, so a one-second buffer loops
        // without a jump and its RMS is that of a pure sine.
        s[i] = static_cast<int16_t>(std::lround(32767.0 * std::sin(2 * M_PI * 1000.0 * i / 44100)));
    }
    return Samples16(s);
}

// Averages the squares of one channel scaled by 32768. A full-scale sine gives 10 log10(0.5) ≈
// -3.01, and -200 is returned only when every sample is zero.
double RmsDb(const std::vector<int16_t>& stereo, int channel) {
    double sum = 0;
    size_t n = stereo.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        double v = stereo[2 * i + channel] / 32768.0;
        sum += v * v;
    }
    return sum == 0 ? -200.0 : 10 * std::log10(sum / n);
}

TEST_F(MixerFixture, VolumeAttenuatesByHundredthsOfADecibel) {
    auto tone = FullScaleTone(44100);
    auto buffer = MakeBuffer(Pcm(1, 44100, 16), tone);
    ASSERT_EQ(buffer->Play(sound::kPlayLooping), sound::kOk);
    const double full = RmsDb(MixFrames(44100), 0);
    EXPECT_NEAR(full, -3.01, 0.01);  // a full-scale sine

    // The change in level must equal volume / 100 dB on both channels, for example -602 gives
    // -6.02.
    for (int32_t volume : {-301, -602, -2000}) {
        ASSERT_EQ(buffer->SetVolume(volume), sound::kOk);
        auto out = MixFrames(44100);
        EXPECT_NEAR(RmsDb(out, 0) - full, volume / 100.0, 0.01) << volume;
        EXPECT_NEAR(RmsDb(out, 1) - full, volume / 100.0, 0.01) << volume;
    }
    ASSERT_EQ(buffer->SetVolume(sound::kVolumeMin), sound::kOk);
    EXPECT_EQ(RmsDb(MixFrames(4410), 0), -200.0);  // -10000 is silence
}

TEST_F(MixerFixture, PanAttenuatesTheOppositeSide) {
    struct Case {
        int32_t pan;
        double leftDb;  // relative to centre; -200 for silence
        double rightDb;
    };
    // The side opposite the pan drops by |pan| / 100 dB, so 3000 gives left -30 dB, while ±10000
    // silences that side and the other side stays at the centre level.
    const Case cases[] = {
        {0, 0, 0}, {10000, -200, 0}, {-10000, 0, -200}, {3000, -30, 0}, {-5000, 0, -50},
    };
    auto buffer = MakeBuffer(Pcm(1, 44100, 16), FullScaleTone(44100));
    buffer->Play(sound::kPlayLooping);
    const double centre = RmsDb(MixFrames(44100), 0);
    for (const Case& c : cases) {
        ASSERT_EQ(buffer->SetPan(c.pan), sound::kOk);
        auto out = MixFrames(44100);
        for (int ch = 0; ch < 2; ++ch) {
            double expected = ch == 0 ? c.leftDb : c.rightDb;
            double got = RmsDb(out, ch);
            // Silence is compared exactly, since RmsDb gives -200 only for all-zero output.
            if (expected <= -200) {
                EXPECT_EQ(got, -200.0) << "pan " << c.pan << " channel " << ch;
            } else {
                EXPECT_NEAR(got - centre, expected, 0.05) << "pan " << c.pan << " channel " << ch;
            }
        }
    }
}

// Frames mixed until a one-shot buffer stops.
int PlayedFrames(MixerFixture& f, sound::Buffer& buffer) {
    // Mixes one frame at a time and counts frames up to and including the one after which Playing
    // clears. The cap of 100000 ends the loop for a buffer that never stops.
    buffer.Play(0);
    int frames = 0;
    uint32_t status = sound::kStatusPlaying;
    while (status & sound::kStatusPlaying) {
        f.MixFrames(1);
        ++frames;
        buffer.GetStatus(&status);
        if (frames > 100000) {
            break;
        }
    }
    return frames;
}

TEST_F(MixerFixture, FrequencyChangesThePlayingLength) {
    // 1000 frames at 22050 Hz last 2000 output frames; at 44100 Hz, 1000; 0 restores.
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), std::vector<uint8_t>(2000, 0x10));
    EXPECT_EQ(PlayedFrames(*this, *buffer), 2000);
    ASSERT_EQ(buffer->SetFrequency(44100), sound::kOk);
    EXPECT_EQ(PlayedFrames(*this, *buffer), 1000);
    // Doubling the rate again halves the length to 500 frames.
    ASSERT_EQ(buffer->SetFrequency(88200), sound::kOk);
    EXPECT_EQ(PlayedFrames(*this, *buffer), 500);
    // kFrequencyOriginal goes back to the format's own rate, 22050, as GetFrequency then reports.
    ASSERT_EQ(buffer->SetFrequency(sound::kFrequencyOriginal), sound::kOk);
    uint32_t hz = 0;
    buffer->GetFrequency(&hz);
    EXPECT_EQ(hz, 22050u);
    EXPECT_EQ(PlayedFrames(*this, *buffer), 2000);
}

TEST_F(MixerFixture, ResamplingInterpolatesBetweenSourceFrames) {
    // A ramp at half the device rate comes out with the midpoints filled in.
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), Samples16({0, 1000, 2000, 3000}));
    buffer->Play(0);
    auto out = MixFrames(6);
    const int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[2 * i], expected[i]) << i;
        // A mono source is expected at the same value on both output channels.
        EXPECT_EQ(out[2 * i + 1], expected[i]) << i;
    }
}

TEST_F(MixerFixture, LoopingRepeatsAndOneShotStopsAtItsStart) {
    std::vector<int16_t> ramp(100);
    for (int i = 0; i < 100; ++i) {
        // The +1 keeps every ramp value non-zero, so the silence after a one-shot ends can be told
        // apart from the data.
        ramp[i] = static_cast<int16_t>(i * 100 + 1);
    }
    auto buffer = MakeBuffer(Pcm(1, 44100, 16), Samples16(ramp));
    buffer->Play(sound::kPlayLooping);
    uint32_t status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, sound::kStatusPlaying | sound::kStatusLooping);
    // 350 frames are three and a half loops, so the output index taken mod 100 must match the
    // ramp.
    auto out = MixFrames(350);
    for (int i = 0; i < 350; ++i) {
        ASSERT_EQ(out[2 * i], ramp[i % 100]) << i;
    }
    uint32_t position = 0;
    buffer->GetCurrentPosition(&position);
    // The position is in bytes: 350 mod 100 = 50 frames, times 2 bytes per frame.
    EXPECT_EQ(position, 50u * 2);

    // Once: plays to the end, then silence, not playing, position back at 0.
    buffer->Stop();
    buffer->SetCurrentPosition(0);
    buffer->Play(0);
    // 150 frames cover the 100 data frames and then 50 frames of silence.
    out = MixFrames(150);
    EXPECT_EQ(out[2 * 99], ramp[99]);
    EXPECT_EQ(out[2 * 100], 0);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    buffer->GetCurrentPosition(&position);
    EXPECT_EQ(position, 0u);
}

TEST_F(MixerFixture, StopKeepsThePosition) {
    // 1000 frames of mono 16-bit data make a 2000-byte buffer.
    auto buffer = MakeBuffer(Pcm(1, 44100, 16), Samples16(std::vector<int16_t>(1000, 7)));
    buffer->Play(0);
    MixFrames(300);
    buffer->Stop();
    // Mixing while stopped must not move the position, so 300 played frames stay at 600 bytes.
    MixFrames(300);
    uint32_t position = 0;
    buffer->GetCurrentPosition(&position);
    EXPECT_EQ(position, 600u);
    buffer->Play(0);  // continues
    MixFrames(100);
    buffer->GetCurrentPosition(&position);
    EXPECT_EQ(position, 800u);
    buffer->Play(0);  // a playing buffer is not restarted
    buffer->GetCurrentPosition(&position);
    EXPECT_EQ(position, 800u);
    // An offset equal to the 2000-byte length is out of range.
    EXPECT_EQ(buffer->SetCurrentPosition(2000), sound::kErrInvalidParam);
}

TEST_F(MixerFixture, EightBitAndStereoDataKeepTheirChannels) {
    // 8-bit is unsigned around 128; stereo keeps left and right apart.
    auto buffer = MakeBuffer(Pcm(2, 44100, 8), {0xFF, 0x00, 0x80, 0xC0});
    buffer->Play(0);
    auto out = MixFrames(2);
    EXPECT_EQ(out[0], 127 * 256);
    EXPECT_EQ(out[1], -128 * 256);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 64 * 256);
}

TEST_F(MixerFixture, ThirtyTwoVoicesClipInsteadOfWrapping) {
    // Each voice gives +2000 left and -2000 right: 16 voices still fit exactly, 32 must
    // saturate rather than wrap round to the other sign.
    std::vector<std::unique_ptr<sound::Buffer>> voices;
    for (int v = 0; v < 32; ++v) {
        voices.push_back(MakeBuffer(Pcm(2, 44100, 16), Samples16({2000, -2000, 2000, -2000})));
        voices.back()->Play(sound::kPlayLooping);
    }
    // 32 voices of 2000 add up to 64000, which must clamp to 32767 and -32768.
    auto out = MixFrames(8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[2 * i], 32767);
        EXPECT_EQ(out[2 * i + 1], -32768);
    }
    // Shrinking the vector destroys the last 16 buffers, which takes them out of the mix and
    // leaves 16 * 2000 = 32000.
    voices.resize(16);
    out = MixFrames(1);
    EXPECT_EQ(out[0], 32000);
    EXPECT_EQ(out[1], -32000);
}

TEST_F(MixerFixture, ControlsNotAskedForAreRefused) {
    // Flags of 0 ask for no controls.
    auto buffer = MakeBuffer(Pcm(1, 44100, 16), Samples16({1, 2, 3}), 0);
    EXPECT_EQ(buffer->SetVolume(-100), sound::kErrControlUnavailable);
    EXPECT_EQ(buffer->SetPan(100), sound::kErrControlUnavailable);
    EXPECT_EQ(buffer->SetFrequency(22050), sound::kErrControlUnavailable);
    EXPECT_EQ(buffer->Play(0), sound::kOk);  // playing needs no control

    auto controlled = MakeBuffer(Pcm(1, 44100, 16), Samples16({1, 2, 3}));
    // Each value is just past an end of its range: 1 and -10001 for volume, 10001 for pan, and 99
    // and 200001 for frequency.
    EXPECT_EQ(controlled->SetVolume(1), sound::kErrInvalidParam);
    EXPECT_EQ(controlled->SetVolume(-10001), sound::kErrInvalidParam);
    EXPECT_EQ(controlled->SetPan(10001), sound::kErrInvalidParam);
    EXPECT_EQ(controlled->SetFrequency(99), sound::kErrInvalidParam);
    EXPECT_EQ(controlled->SetFrequency(200001), sound::kErrInvalidParam);
}

TEST_F(MixerFixture, UnplayableFormatsAreRefused) {
    struct Case {
        sound::WaveFormat format;
        uint32_t bytes;
    };
    sound::WaveFormat wrongAlign = Pcm(2, 44100, 16);
    wrongAlign.blockAlign = 2;
    sound::WaveFormat compressed = Pcm(1, 22050, 16);
    compressed.formatTag = 2;
    // The cases are 24-bit samples, 3 channels, a block align of 2 where a 16-bit stereo frame
    // needs 4, formatTag 2, a 50 Hz rate, and 2 bytes, which is less than one 4-byte frame.
    const Case cases[] = {
        {Pcm(1, 44100, 24), 300}, {Pcm(3, 44100, 16), 600}, {wrongAlign, 400},
        {compressed, 400},        {Pcm(1, 50, 16), 400},    {Pcm(2, 44100, 16), 2},
    };
    for (const Case& c : cases) {
        sound::BufferDesc desc;
        desc.flags = kAllControls;
        desc.bufferBytes = c.bytes;
        desc.format = &c.format;
        std::unique_ptr<sound::Buffer> buffer;
        // Any negative code counts as refusal, and the output pointer must stay null.
        EXPECT_LT(device->CreateBuffer(desc, &buffer), 0) << c.format.channels << "/" << c.format.bitsPerSample;
        EXPECT_EQ(buffer, nullptr);
    }
}

TEST(SoundDevice, SetUpCallsOfTheEngineSucceed) {
    sound::Mixer mixer;
    auto device = sound::Device::CreateOn(mixer);
    EXPECT_EQ(device->SetCooperativeLevel(sound::kCooperativePriority), sound::kOk);
    sound::BufferDesc desc;
    // A primary buffer with the 3D flag is accepted without a format or size.
    desc.flags = sound::kBufferPrimary | sound::kBufferCtrl3D;
    std::unique_ptr<sound::Buffer> primary;
    ASSERT_EQ(device->CreateBuffer(desc, &primary), sound::kOk);
    sound::Caps caps;
    // GetCaps rejects a Caps whose size field has not been filled in.
    EXPECT_EQ(device->GetCaps(&caps), sound::kErrInvalidParam);  // size not set
    caps.size = sizeof(caps);
    ASSERT_EQ(device->GetCaps(&caps), sound::kOk);
    EXPECT_TRUE(caps.flags & sound::kCapsPrimaryStereo);
    EXPECT_TRUE(caps.flags & sound::kCapsPrimary16Bit);
    sound::WaveFormat format = Pcm(2, 44100, 16);
    EXPECT_EQ(primary->SetFormat(format), sound::kOk);
    // The primary buffer accepts a format but cannot itself be played.
    EXPECT_EQ(primary->Play(0), sound::kErrInvalidCall);

    // Enumeration stops when the callback says so.
    int seen = 0;
    // Returning false asks EnumerateDevices to stop, so seen counts exactly one call.
    auto stopAfterOne = [](const char* name, void* ctx) {
        EXPECT_NE(name, nullptr);
        ++*static_cast<int*>(ctx);
        return false;
    };
    ASSERT_EQ(sound::Device::EnumerateDevices(stopAfterOne, &seen), sound::kOk);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(device->SetSpeakerConfig(sound::kSpeakerStereo), sound::kOk);
}

TEST(SoundDevice, NoAudioDriverMeansNoDevice) {
    const std::string saved = std::getenv("SDL_AUDIODRIVER");  // set for every test here
    // With an unknown driver name Create must return null, and the saved value is restored
    // afterwards so later tests still open a device.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(sound::Device::Create(), nullptr);
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    auto device = sound::Device::Create();
    EXPECT_NE(device, nullptr) << "the " << saved << " driver opens";
}

}  // namespace
