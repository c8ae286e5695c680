/*
 * Checks what LoadSoundFile leaves in a sound's buffer for each kind of file. PCM WAV keeps its
 * rate, channels and width; compressed WAV becomes 22050 Hz mono 16-bit; Ogg Vorbis is decoded
 * whole. Damaged or missing files still get a handle but no buffer. Inspect locks a handle's
 * buffer and copies out its format, byte count and 16-bit samples. Tests that need sox, oggenc or
 * ffmpeg make their input with them and skip, or drop cases, when a tool is absent.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/audio/sound_functions.h"
#include "engine/audio/sound_list.h"
#include "platform/sound/device.h"
#include "tests/engine/audio/audio_files.h"
#include "tests/support/temp_dir.h"

namespace {

using audiotest::HaveTool;
using audiotest::RunTool;

// ok stays false when the handle holds no BufferSound or that sound has no buffer.
struct Loaded {
    bool ok = false;
    sound::WaveFormat format;
    std::vector<int16_t> samples;  // 16-bit buffers only
    // The whole buffer length as reported by Lock.
    uint32_t bytes = 0;
};

// What a loaded sound's buffer holds.
Loaded Inspect(int handle) {
    Loaded out;
    auto* s = dynamic_cast<BufferSound*>(FindSound(handle));
    // A failed load leaves a sound without a buffer at the handle, which is reported as not ok.
    if (!s || !s->buffer) {
        return out;
    }
    s->buffer->GetFormat(&out.format);
    uint8_t* data = nullptr;
    // Locks the whole buffer; the Unlock below releases it.
    s->buffer->Lock(&data, &out.bytes);
    if (out.format.bitsPerSample == 16) {
        const auto* p = reinterpret_cast<const int16_t*>(data);
        // The bytes are read as int16 samples, so the count is halved; 8-bit buffers yield no
        // samples.
        out.samples.assign(p, p + out.bytes / 2);
    }
    s->buffer->Unlock();
    out.ok = true;
    return out;
}

struct SoundFiles : ::testing::Test {
    void SetUp() override { CreateSoundList(); }
    void TearDown() override { FreeSoundList(); }
    kxtest::TempDir dir;
};

TEST_F(SoundFiles, PcmWavFilesKeepTheirFormat) {
    if (!HaveTool("sox")) {
        GTEST_SKIP() << "sox missing";
    }
    struct Case {
        int rate, channels, bits;
    };
    // Half a second of a half-scale sine: -9.03 dB RMS.
    for (Case c : {Case{11025, 1, 8}, {22050, 1, 16}, {44100, 2, 16}, {32000, 2, 8}}) {
        const std::string path = dir.file("pcm" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + "_" +
                                          std::to_string(c.bits) + ".wav");
        ASSERT_TRUE(RunTool("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b " +
                            std::to_string(c.bits) + " '" + path + "' synth 0.5 sine 440 vol 0.5"));
        Loaded l = Inspect(LoadSoundFile(path.c_str()));
        ASSERT_TRUE(l.ok) << path;
        EXPECT_EQ(l.format.samplesPerSec, static_cast<uint32_t>(c.rate)) << path;
        EXPECT_EQ(l.format.channels, c.channels) << path;
        EXPECT_EQ(l.format.bitsPerSample, c.bits) << path;
        // Half a second in bytes is rate / 2 frames times channels times bytes per sample: 44100
        // Hz stereo 16-bit gives 22050 * 2 * 2 = 88200.
        EXPECT_EQ(l.bytes, static_cast<uint32_t>(c.rate / 2 * c.channels * c.bits / 8)) << path;
        if (c.bits == 16) {
            // The level is checked only for 16-bit buffers, because Inspect collects no 8-bit
            // samples.
            EXPECT_NEAR(audiotest::RmsDb(l.samples.data(), l.samples.size()), -9.03, 0.05) << path;
        }
    }
}

TEST_F(SoundFiles, CompressedWavBecomes22050MonoPcm) {
    if (!HaveTool("sox")) {
        GTEST_SKIP() << "sox missing";
    }
    struct Case {
        const char* name;
        std::string make;  // from src.wav: one second of 44100 Hz stereo
    };
    const std::string src = dir.file("src.wav");
    ASSERT_TRUE(RunTool("sox -n -r 44100 -c 2 -b 16 '" + src + "' synth 1 sine 440 vol 0.5"));
    // Two ADPCM encodings at the source rate and one already at 22050 Hz mono, so the conversion
    // is checked both with and without resampling.
    std::vector<Case> cases = {
        {"ima.wav", "sox '" + src + "' -e ima-adpcm '" + dir.file("ima.wav") + "'"},
        {"ms.wav", "sox '" + src + "' -e ms-adpcm '" + dir.file("ms.wav") + "'"},
        {"ima22.wav", "sox '" + src + "' -r 22050 -c 1 -e ima-adpcm '" + dir.file("ima22.wav") + "'"},
    };
    // MPEG audio inside a WAV needs ffmpeg, so that case is added only when ffmpeg is installed.
    if (HaveTool("ffmpeg")) {
        cases.push_back({"mpeg.wav", "ffmpeg -loglevel error -y -i '" + src + "' -c:a libmp3lame -f wav '" +
                                         dir.file("mpeg.wav") + "'"});
    }
    for (const Case& c : cases) {
        ASSERT_TRUE(RunTool(c.make)) << c.name;
        Loaded l = Inspect(LoadSoundFile(dir.file(c.name).c_str()));
        ASSERT_TRUE(l.ok) << c.name;
        EXPECT_EQ(l.format.samplesPerSec, 22050u) << c.name;
        EXPECT_EQ(l.format.channels, 1) << c.name;
        EXPECT_EQ(l.format.bitsPerSample, 16) << c.name;
        // One second, within a codec block of padding.
        EXPECT_NEAR(static_cast<double>(l.samples.size()), 22050, 1200) << c.name;
        // Skips 2205 samples (0.1 s) at each end so that codec start-up and padding do not skew
        // the level.
        EXPECT_NEAR(audiotest::RmsDb(l.samples.data() + 2205, 22050 - 4410), -9.03, 0.5) << c.name;
    }
}

TEST_F(SoundFiles, ChunksBetweenFormatAndDataAreSkipped) {
    std::vector<uint8_t> chunks;
    audiotest::PutChunk(chunks, "fmt ", audiotest::PcmFormatChunk(1, 22050, 16));
    audiotest::PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'x'});  // odd size: padded
    audiotest::PutChunk(chunks, "fact", {1, 0, 0, 0});
    audiotest::PutChunk(chunks, "data", {0x10, 0x00, 0x20, 0x00, 0x30, 0x00});
    const int h = LoadSoundFile(audiotest::WriteFile(dir.file("chunky.wav"), audiotest::Riff(chunks)).c_str());
    Loaded l = Inspect(h);
    ASSERT_TRUE(l.ok);
    // Exactly the three data samples come back, so the LIST and fact chunks were skipped,
    // including the pad byte after the odd LIST body.
    EXPECT_EQ(l.samples, (std::vector<int16_t>{0x10, 0x20, 0x30}));
    // A RIFF length that overstates the file (left by streaming writers) is not held against it.
    std::vector<uint8_t> overstated = audiotest::Riff(chunks);
    // Bytes 4 to 7 hold the RIFF length field.
    overstated[4] = overstated[5] = overstated[6] = overstated[7] = 0xFF;
    EXPECT_TRUE(Inspect(LoadSoundFile(audiotest::WriteFile(dir.file("long.wav"), overstated).c_str())).ok);
    // Names match without regard to case, as on the game's original system.
    EXPECT_TRUE(Inspect(LoadSoundFile(dir.file("CHUNKY.WAV").c_str())).ok);
    // A path without any known extension is tried as WAV.
    Loaded plain = Inspect(LoadSoundFile(audiotest::WriteFile(dir.file("sound.dat"), audiotest::Riff(chunks)).c_str()));
    // sound.dat holds the same chunks as chunky.wav.
    EXPECT_TRUE(plain.ok);
}

TEST_F(SoundFiles, DamagedWavFilesFailQuietly) {
    using audiotest::PutChunk;
    const auto fmt = audiotest::PcmFormatChunk(1, 22050, 16);
    const std::vector<uint8_t> data(100, 1);
    // Builds a RIFF file from (id, body) pairs in the order given.
    auto riff = [](std::initializer_list<std::pair<const char*, std::vector<uint8_t>>> list) {
        std::vector<uint8_t> c;
        for (auto& [id, body] : list) {
            PutChunk(c, id, body);
        }
        return audiotest::Riff(c);
    };
    std::vector<uint8_t> oversizedData;
    PutChunk(oversizedData, "fmt ", fmt);
    // The fourth argument declares a size other than the body written: here 1000 bytes for a
    // 100-byte body.
    PutChunk(oversizedData, "data", data, 1000);
    std::vector<uint8_t> oversizedFormat;
    // A format chunk that claims almost 2 GiB, far past the end of the file.
    PutChunk(oversizedFormat, "fmt ", fmt, 0x7FFFFFF0);
    PutChunk(oversizedFormat, "data", data);
    std::vector<uint8_t> hugeData;
    PutChunk(hugeData, "fmt ", fmt);
    // The largest 32-bit size.
    PutChunk(hugeData, "data", data, 0xFFFFFFFF);
    std::vector<uint8_t> notWave = riff({{"fmt ", fmt}, {"data", data}});
    // Byte 8 is the first letter of the WAVE form type.
    notWave[8] = 'X';
    std::vector<uint8_t> badCodec = riff({{"fmt ", fmt}, {"data", data}});
    // The format tag sits at byte 20, after the 12-byte RIFF header and the 8-byte fmt chunk
    // header.
    badCodec[20] = 0x34;  // format tag no decoder knows
    // A fixed seed gives the same noise on every run.
    std::mt19937 rng(3);
    std::vector<uint8_t> noise(5000);
    for (auto& b : noise) {
        b = static_cast<uint8_t>(rng());
    }
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"no data", riff({{"fmt ", fmt}})},
        {"no fmt", riff({{"data", data}})},
        {"data before fmt", riff({{"data", data}, {"fmt ", fmt}})},
        {"short fmt", riff({{"fmt ", {1, 0, 1, 0, 0x22, 0x56}}, {"data", data}})},
        {"oversized data", audiotest::Riff(oversizedData)},
        {"oversized fmt", audiotest::Riff(oversizedFormat)},
        {"huge data", audiotest::Riff(hugeData)},
        {"not WAVE", notWave},
        {"unknown codec", badCodec},
        {"empty", {}},
        {"truncated header", {'R', 'I', 'F', 'F', 0x10}},
        {"random bytes", noise},
    };
    // Each case is written to the same file name and freed afterwards, so each load takes the same
    // slot again.
    for (const auto& [name, bytes] : cases) {
        const int h = LoadSoundFile(audiotest::WriteFile(dir.file("bad.wav"), bytes).c_str());
        // A damaged file still gets a positive handle; only its buffer is missing, and PlaySound
        // returns the handle without playing anything.
        EXPECT_GT(h, 0) << name;
        EXPECT_FALSE(Inspect(h).ok) << name;
        EXPECT_EQ(PlaySound(h), h) << name;
        EXPECT_FALSE(IsSoundPlaying(h)) << name;
        FreeSound(h);
    }
}

TEST_F(SoundFiles, OggVorbisDecodesWholeWithoutControls) {
    if (!HaveTool("sox") || !HaveTool("oggenc")) {
        GTEST_SKIP() << "sox or oggenc missing";
    }
    const std::string wav = dir.file("o.wav");
    const std::string ogg = dir.file("o.ogg");
    ASSERT_TRUE(RunTool("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3 sine 440 vol 0.5 && oggenc -Q '" + wav +
                        "' -o '" + ogg + "'"));
    const int h = LoadSoundFile(ogg.c_str());
    Loaded l = Inspect(h);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.format.samplesPerSec, 44100u);
    EXPECT_EQ(l.format.channels, 2);
    // 3 s at 44100 Hz, with 2 channels of 2 bytes each.
    EXPECT_EQ(l.bytes, 3 * 44100u * 4);  // Vorbis keeps the exact sample count
    EXPECT_NEAR(audiotest::RmsDb(l.samples.data(), l.samples.size()), -9.03, 0.2);
    // An Ogg buffer accepts none of the volume, pan or frequency setters.
    EXPECT_FALSE(SetSoundVolume(h, 0.5f));
    EXPECT_FALSE(SetSoundPan(h, 0.5f));
    EXPECT_FALSE(SetSoundFrequency(h, 22050));

    // The repeat flag makes an Ogg sound loop on its own.
    LoopSound(h);
    PlaySound(h);
    uint32_t status = 0;
    dynamic_cast<OggSound*>(FindSound(h))->buffer->GetStatus(&status);
    // Unlike a WAV, which UpdateSoundList restarts, the Ogg buffer itself is set looping when it
    // is played.
    EXPECT_EQ(status, sound::kStatusPlaying | sound::kStatusLooping);

    // Damaged: cut after the headers keeps what decodes; cut inside the headers, or random
    // bytes, fails.
    const auto bytes = audiotest::ReadFile(ogg);
    // Keeps the first three quarters of the file.
    Loaded cut = Inspect(LoadSoundFile(
        audiotest::WriteFile(dir.file("cut.ogg"), {bytes.begin(), bytes.begin() + bytes.size() * 3 / 4}).c_str()));
    ASSERT_TRUE(cut.ok);
    // The cut file still decodes to more than one second but less than the full three.
    EXPECT_GT(cut.bytes, 44100u * 4);
    EXPECT_LT(cut.bytes, 3 * 44100u * 4);
    Loaded head = Inspect(
        LoadSoundFile(audiotest::WriteFile(dir.file("head.ogg"), {bytes.begin(), bytes.begin() + 200}).c_str()));
    EXPECT_FALSE(head.ok);
    std::vector<uint8_t> noise(4000);
    std::mt19937 rng(5);
    for (auto& b : noise) {
        b = static_cast<uint8_t>(rng());
    }
    EXPECT_FALSE(Inspect(LoadSoundFile(audiotest::WriteFile(dir.file("noise.ogg"), noise).c_str())).ok);
    EXPECT_FALSE(Inspect(LoadSoundFile(dir.file("missing.ogg").c_str())).ok);
}

TEST_F(SoundFiles, BadMp3FilesLeaveNothingLoaded) {
    std::vector<uint8_t> noise(4000);
    std::mt19937 rng(9);
    for (auto& b : noise) {
        b = static_cast<uint8_t>(rng());
    }
    for (const std::string& path : {audiotest::WriteFile(dir.file("noise.mp3"), noise),
                                    audiotest::WriteFile(dir.file("empty.mp3"), {}), dir.file("missing.mp3")}) {
        const int h = LoadSoundFile(path.c_str());
        // Unlike WAV and Ogg, a failed MP3 load still places an Mp3Sound at the handle, in state
        // kNothing and with no graph.
        auto* music = dynamic_cast<Mp3Sound*>(FindSound(h));
        ASSERT_NE(music, nullptr) << path;
        EXPECT_EQ(music->state, Mp3Sound::kNothing) << path;
        EXPECT_EQ(music->graph, nullptr) << path;
        // Playing such a sound is accepted but starts nothing.
        PlaySound(h);
        EXPECT_FALSE(IsSoundPlaying(h)) << path;
    }
}

}  // namespace
