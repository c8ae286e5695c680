/*
 * Drives the sound-handle API end to end: loading files into numbered handles, the setters that
 * write a buffer's volume, pan and frequency, and the play, stop, pause, resume and repeat rules
 * that UpdateSoundList applies. SoundSystem creates the global sound list before each test and
 * frees it after, so handle numbering restarts at 1 in every test. MusicSystem adds MP3 files made
 * by sox and lame and skips when either is absent. The last test opens an audio driver that cannot
 * start, and checks that handles are still handed out and that MP3 state changes still happen
 * without a device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/audio/sound.h"
#include "engine/audio/sound_functions.h"
#include "engine/audio/sound_list.h"
#include "engine/frame/engine_state.h"
#include "platform/sound/device.h"
#include "platform/stream/mp3_stream.h"
#include "tests/engine/audio/audio_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Handles live in the list that SetUp creates, so no load may come before it.
struct SoundSystem : ::testing::Test {
    void SetUp() override { CreateSoundList(); }
    void TearDown() override { FreeSoundList(); }
    kxtest::TempDir dir;

    // Writes a PCM WAV with the given rate and frame count into the temp dir and loads it,
    // returning the new handle (1 for the first load after SetUp).
    int LoadWav(const std::string& name, uint32_t rate, uint32_t frames) {
        return LoadSoundFile(audiotest::WriteFile(dir.file(name), audiotest::PcmWav(rate, frames)).c_str());
    }
    // Returns null for unknown handles, for sounds that are not BufferSound (such as MP3 music)
    // and for loads that left no buffer.
    static sound::Buffer* BufferOf(int handle) {
        auto* s = dynamic_cast<BufferSound*>(FindSound(handle));
        return s ? s->buffer.get() : nullptr;
    }
    // Reads the play cursor in bytes, so the handle must have a buffer.
    static uint32_t PositionOf(int handle) {
        uint32_t bytes = 0;
        BufferOf(handle)->GetCurrentPosition(&bytes);
        return bytes;
    }
};

// The table holds 65 volume steps in hundredths; index 0 is the silent floor and each later step
// is strictly louder.
TEST(SoundVolumeTable, EntriesAndIndexing) {
    const std::pair<int, int32_t> entries[] = {{0, -10000}, {1, -1806}, {16, -602}, {32, -301}, {63, -7}, {64, 0}};
    for (auto [k, value] : entries) {
        EXPECT_EQ(kSoundVolumeTable[k], value) << k;
    }
    for (int k = 2; k <= 64; ++k) {
        EXPECT_GT(kSoundVolumeTable[k], kSoundVolumeTable[k - 1]) << k;
    }
    // SoundVolumeIndex scales by 64, truncates and clamps to 0..64, with NaN going to 0: 0.999 *
    // 64 = 63.94 gives 63, and 0.0157 * 64 = 1.005 gives 1.
    const std::pair<float, int> volumes[] = {{0.5f, 32}, {0.999f, 63}, {1.0f, 64}, {2.0f, 64},
                                             {0.0f, 0},  {-1.0f, 0},   {NAN, 0},   {0.0157f, 1}};
    for (auto [volume, index] : volumes) {
        EXPECT_EQ(SoundVolumeIndex(volume), index) << volume;
    }
}

// NewSoundForPath looks for wav, then ogg, then mp3 anywhere in the path, case-sensitively. So
// a.wav.ogg is WAV, x.ogg.mp3 is Ogg, and dir.mp3/file is MP3 even though the match is in a
// directory name. MUSIC.MP3, the empty path and paths with no match fall back to WAV.
TEST(SoundClassChoice, ByCaseSensitiveSubstring) {
    struct Case {
        const char* path;
        const char* kind;
    };
    const Case cases[] = {
        {"shot.wav", "wav"},    {"song.ogg", "ogg"},     {"ZV_Music.mp3", "mp3"},
        {"MUSIC.MP3", "wav"},   {"a.wav.ogg", "wav"},    {"x.ogg.mp3", "ogg"},
        {"noextension", "wav"}, {"dir.mp3/file", "mp3"}, {"", "wav"},
    };
    for (const Case& c : cases) {
        auto s = NewSoundForPath(c.path);
        // Maps the dynamic type to a name; "?" marks a sound of none of the three classes.
        const char* kind = dynamic_cast<Mp3Sound*>(s.get())   ? "mp3"
                           : dynamic_cast<OggSound*>(s.get()) ? "ogg"
                           : dynamic_cast<WavSound*>(s.get()) ? "wav"
                                                              : "?";
        EXPECT_STREQ(kind, c.kind) << c.path;
    }
}

// A load takes the lowest freed slot, and the list grows only when no slot is free.
TEST_F(SoundSystem, HandlesAreReusedLowestFirst) {
    ASSERT_NE(gEngine.audio.device, nullptr);
    EXPECT_EQ(LoadWav("a.wav", 22050, 100), 1);
    EXPECT_EQ(LoadWav("b.wav", 22050, 100), 2);
    EXPECT_EQ(LoadWav("c.wav", 22050, 100), 3);
    FreeSound(3);
    FreeSound(2);
    EXPECT_EQ(LoadWav("d.wav", 22050, 100), 2);
    EXPECT_EQ(LoadWav("e.wav", 22050, 100), 3);
    EXPECT_EQ(LoadWav("f.wav", 22050, 100), 4);
    EXPECT_EQ(gEngine.audio.list->count(), 4);
    FreeSound(4);
    EXPECT_EQ(gEngine.audio.list->count(), 4);  // never shrinks

    // 0 and -1 lie below the range, 4 was just freed, and 5 and 1000 lie past the list. Each call
    // must reject these without touching any sound, and PlaySound returns 0 for them.
    for (int bad : {0, -1, 4, 5, 1000}) {
        EXPECT_EQ(PlaySound(bad), 0) << bad;
        EXPECT_FALSE(IsSoundPlaying(bad)) << bad;
        EXPECT_FALSE(SetSoundVolume(bad, 1.0f)) << bad;
        EXPECT_FALSE(SetSoundPan(bad, 0.0f)) << bad;
        EXPECT_FALSE(SetSoundFrequency(bad, 0)) << bad;
        StopSound(bad);
        PauseSound(bad);
        ResumeSound(bad);
        LoopSound(bad);
        FreeSound(bad);
    }
    // A valid handle that plays returns itself, which callers can tell apart from the 0 of a bad
    // handle.
    EXPECT_EQ(PlaySound(1), 1);
}

TEST_F(SoundSystem, SettersWriteTheBufferControls) {
    const int h = LoadWav("s.wav", 22050, 1000);
    ASSERT_NE(BufferOf(h), nullptr);
    struct VolumeCase {
        float volume;
        int32_t hundredths;
    };
    // Volume goes through the same step table: 0.5 lands on step 32 and writes -301, and anything
    // above 1 clamps to step 64, which writes 0.
    for (VolumeCase c : {VolumeCase{0.5f, -301}, {0.999f, -7}, {1.0f, 0}, {2.0f, 0}, {0.0f, -10000}}) {
        EXPECT_TRUE(SetSoundVolume(h, c.volume));
        int32_t v = 1;
        BufferOf(h)->GetVolume(&v);
        EXPECT_EQ(v, c.hundredths) << c.volume;
    }
    struct PanCase {
        float pan;
        int32_t value;
    };
    // Pan is written as -pan * 10000, truncated toward zero and clamped to ±10000. For example,
    // -0.33339 gives 3333.9, which is stored as 3333, and 3.0 clamps to -10000.
    for (PanCase c :
         {PanCase{0.5f, -5000}, {1.0f, -10000}, {-1.0f, 10000}, {3.0f, -10000}, {-0.33339f, 3333}, {0.0f, 0}}) {
        EXPECT_TRUE(SetSoundPan(h, c.pan));
        int32_t v = 1;
        BufferOf(h)->GetPan(&v);
        EXPECT_EQ(v, c.value) << c.pan;
    }
    uint32_t hz = 0;
    EXPECT_TRUE(SetSoundFrequency(h, 44100));
    BufferOf(h)->GetFrequency(&hz);
    EXPECT_EQ(hz, 44100u);
    // Zero puts back the rate the file was loaded with, here 22050.
    EXPECT_TRUE(SetSoundFrequency(h, 0));
    BufferOf(h)->GetFrequency(&hz);
    EXPECT_EQ(hz, 22050u);
    // A negative rate and 50 Hz are both refused.
    EXPECT_FALSE(SetSoundFrequency(h, -5));
    EXPECT_FALSE(SetSoundFrequency(h, 50));
}

// The sounds below play on the dummy audio driver, which consumes audio in real time.
TEST_F(SoundSystem, ShotSoundRestartsOnlyAfterStop) {
    // Three seconds of audio, so it is still playing after the 150 ms sleep.
    const int shot = LoadWav("shot.wav", 22050, 22050 * 3);
    ASSERT_NE(BufferOf(shot), nullptr);
    EXPECT_EQ(PlaySound(shot), shot);
    EXPECT_TRUE(IsSoundPlaying(shot));
    std::this_thread::sleep_for(150ms);
    const uint32_t before = PositionOf(shot);
    EXPECT_GT(before, 0u);
    PlaySound(shot);  // already playing: goes on, no restart
    EXPECT_GE(PositionOf(shot), before);

    StopSound(shot);
    EXPECT_FALSE(IsSoundPlaying(shot));
    // Stop rewinds as well as halting, so the next PlaySound starts from the beginning.
    EXPECT_EQ(PositionOf(shot), 0u);
    UpdateSoundList();  // not repeating: stays stopped
    EXPECT_FALSE(IsSoundPlaying(shot));
    PlaySound(shot);
    EXPECT_TRUE(IsSoundPlaying(shot));
    // The restart shows as a cursor behind where it was before the stop.
    EXPECT_LT(PositionOf(shot), before);
}

TEST_F(SoundSystem, RepeatingWavRestartsInTheNextUpdate) {
    const int h = LoadWav("loop.wav", 22050, 2205);  // 0.1 s
    LoopSound(h);
    PlaySound(h);
    // Polls for up to one second (100 times 10 ms) for the 0.1 s sound to end by itself.
    for (int i = 0; i < 100 && IsSoundPlaying(h); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(IsSoundPlaying(h));
    // A repeating WAV does not loop in its buffer; UpdateSoundList sees that it has stopped and
    // starts it again.
    UpdateSoundList();
    EXPECT_TRUE(IsSoundPlaying(h));

    // Paused by a call: the update leaves it alone.
    PauseSound(h);
    UpdateSoundList();
    EXPECT_FALSE(IsSoundPlaying(h));
    // Resume starts the paused sound again without waiting for an update.
    ResumeSound(h);
    EXPECT_TRUE(IsSoundPlaying(h));
}

// SetUp skips before the base SetUp runs when sox or lame is missing.
struct MusicSystem : SoundSystem {
    void SetUp() override {
        if (!audiotest::HaveTool("sox") || !audiotest::HaveTool("lame")) {
            GTEST_SKIP() << "sox or lame missing";
        }
        SoundSystem::SetUp();
    }
    // Synthesises a sine of the given length into a WAV with sox, then encodes it to MP3 with
    // lame. A tool failure is recorded, but the path is returned anyway.
    std::string MakeMp3(const std::string& name, double seconds) {
        const std::string wav = dir.file(name + ".wav");
        const std::string mp3 = dir.file(name);
        EXPECT_TRUE(audiotest::RunTool("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
                                       " sine 440 vol 0.5 && lame --quiet '" + wav + "' '" + mp3 + "'"));
        return mp3;
    }
    static Mp3Sound* Music(int h) { return dynamic_cast<Mp3Sound*>(FindSound(h)); }
    // Returns -1 if the graph does not write the position.
    static int64_t PositionOf(int h) {
        int64_t t = -1;
        Music(h)->graph->GetPosition(&t);
        return t;
    }
};

TEST_F(MusicSystem, PauseAndResumeContinueWhereTheyWere) {
    const int music = LoadSoundFile(MakeMp3("music.mp3", 3.0).c_str());
    ASSERT_EQ(Music(music)->state, Mp3Sound::kStopped);
    LoopSound(music);
    PlaySound(music);
    EXPECT_TRUE(IsSoundPlaying(music));
    std::this_thread::sleep_for(200ms);
    PauseSound(music);
    EXPECT_FALSE(IsSoundPlaying(music));
    const int64_t pausedAt = PositionOf(music);
    EXPECT_GT(pausedAt, 0);
    UpdateSoundList();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(IsSoundPlaying(music));
    // While paused, neither the update nor the passing time moves the position.
    EXPECT_EQ(PositionOf(music), pausedAt);
    ResumeSound(music);
    EXPECT_TRUE(IsSoundPlaying(music));
    std::this_thread::sleep_for(100ms);
    EXPECT_GT(PositionOf(music), pausedAt);
    // The position picks up from pausedAt rather than from zero, and 100 ms later it is still
    // within this bound of it.
    EXPECT_LT(PositionOf(music), pausedAt + 10000000);
}

TEST_F(MusicSystem, RepeatingMusicRestartsAfterItsEnd) {
    const int music = LoadSoundFile(MakeMp3("short.mp3", 0.3).c_str());
    LoopSound(music);
    PlaySound(music);
    // Waits up to three seconds for the 0.3 s clip to reach its end.
    for (int i = 0; i < 300 && IsSoundPlaying(music); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(IsSoundPlaying(music));  // at its end, still running
    // At its end the track is still kRunning, which is how UpdateSoundList tells a finished
    // repeating track from a stopped one.
    EXPECT_EQ(Music(music)->state, Mp3Sound::kRunning);
    UpdateSoundList();
    EXPECT_TRUE(IsSoundPlaying(music));
    // After the update the position is back near the start.
    EXPECT_LT(PositionOf(music), 1000000);
}

TEST_F(MusicSystem, StoppedMusicCountsAsPlayingAndIsNotRestarted) {
    const int music = LoadSoundFile(MakeMp3("stop.mp3", 2.0).c_str());
    LoopSound(music);
    PlaySound(music);
    std::this_thread::sleep_for(100ms);
    StopSound(music);
    EXPECT_EQ(Music(music)->state, Mp3Sound::kStopped);
    // After StopSound, IsSoundPlaying still reports music as playing, so the update does not treat
    // it as finished.
    EXPECT_TRUE(IsSoundPlaying(music));
    const int64_t stoppedAt = PositionOf(music);
    UpdateSoundList();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Music(music)->state, Mp3Sound::kStopped);
    EXPECT_EQ(PositionOf(music), stoppedAt);

    // The failure codes of calls the state does not allow.
    EXPECT_EQ(Music(music)->Stop(), kMp3StopNotAllowed);
    EXPECT_TRUE(SetSoundFrequency(music, 100));  // does nothing, succeeds
    EXPECT_TRUE(SetSoundVolume(music, 0.5f));
    int32_t v = 0;
    Music(music)->graph->GetVolume(&v);
    // 0.5 goes through the same table as a WAV volume and gives -301.
    EXPECT_EQ(v, -301);
    // A default-constructed Mp3Sound has no graph, so each control returns its own not-allowed
    // code.
    Mp3Sound empty;
    EXPECT_EQ(empty.Play(), kMp3PlayNotAllowed);
    EXPECT_EQ(empty.Pause(), kMp3PauseNotAllowed);
    EXPECT_EQ(empty.Rewind(), kMp3RewindNotAllowed);
    EXPECT_EQ(empty.Stop(), kMp3StopNotAllowed);
    EXPECT_EQ(empty.SetVolume(1.0f), kMp3VolumeNotAllowed);
    EXPECT_FALSE(empty.IsPlaying());
}

TEST(SoundSystemWithoutDevice, HandlesStillCountAndMusicKeepsItsStates) {
    const std::string saved = std::getenv("SDL_AUDIODRIVER");  // set for every test here
    // An unknown driver makes the device fail to open, while the sound list is still created.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    CreateSoundList();
    EXPECT_TRUE(HasSoundList());
    EXPECT_EQ(gEngine.audio.device, nullptr);

    kxtest::TempDir dir;
    const std::string wav = audiotest::WriteFile(dir.file("a.wav"), audiotest::PcmWav(22050, 100));
    EXPECT_EQ(LoadSoundFile(wav.c_str()), 1);
    EXPECT_EQ(LoadSoundFile(wav.c_str()), 2);
    // A missing file still takes the next handle, 3, so the numbering does not depend on whether
    // loads succeed.
    EXPECT_EQ(LoadSoundFile(dir.file("missing.ogg").c_str()), 3);
    for (int h : {1, 3}) {
        EXPECT_EQ(PlaySound(h), h);  // valid handle, failed sound
        EXPECT_FALSE(IsSoundPlaying(h));
        EXPECT_FALSE(SetSoundVolume(h, 0.5f));
        EXPECT_FALSE(SetSoundPan(h, 0.5f));
    }

    // The MP3 part runs only when sox and lame are both present.
    if (audiotest::HaveTool("sox") && audiotest::HaveTool("lame")) {
        const std::string mp3 = dir.file("m.mp3");
        ASSERT_TRUE(audiotest::RunTool("sox -n -r 44100 -c 1 '" + dir.file("m.wav") +
                                       "' synth 0.2 sine 440 && lame --quiet '" + dir.file("m.wav") + "' '" + mp3 +
                                       "'"));
        const int music = LoadSoundFile(mp3.c_str());
        EXPECT_EQ(music, 4);
        LoopSound(music);
        PlaySound(music);
        // Without a device, Play, Pause and Resume still move the music through its states, and
        // IsSoundPlaying follows them.
        EXPECT_TRUE(IsSoundPlaying(music));
        PauseSound(music);
        EXPECT_FALSE(IsSoundPlaying(music));
        ResumeSound(music);
        EXPECT_TRUE(IsSoundPlaying(music));
        UpdateSoundList();  // no device: nothing to do
        EXPECT_TRUE(SetSoundVolume(music, 0.25f));
    }
    FreeSoundList();
    EXPECT_FALSE(HasSoundList());
    // Puts the driver variable back so later tests open their device as before.
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

}  // namespace
