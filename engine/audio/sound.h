#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "engine/text/kx_string.h"

namespace sound {
class Buffer;
}
namespace stream {
class Player;
}

// Status results of the sound operations: 0 or positive is success.
constexpr int32_t kSoundFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kMp3PlayNotAllowed = static_cast<int32_t>(0x80000000u);
constexpr int32_t kMp3PauseNotAllowed = static_cast<int32_t>(0x80000001u);
constexpr int32_t kMp3RewindNotAllowed = static_cast<int32_t>(0x80000002u);
constexpr int32_t kMp3StopNotAllowed = static_cast<int32_t>(0x80000003u);
constexpr int32_t kMp3VolumeNotAllowed = static_cast<int32_t>(0x80000004u);

// Attenuation in hundredths of a decibel for volume k/64: entry 0 is silence, entry k is
// 1000 * log10(k / 64) rounded.
extern const std::array<int32_t, 65> kSoundVolumeTable;

// Index into the volume table for a volume in 0..1 (clamped, truncated).
int SoundVolumeIndex(float volume);

class Sound {
public:
    virtual ~Sound() = default;
    virtual int32_t Load(const String& path) = 0;
    virtual int32_t Play() = 0;
    virtual int32_t Pause() = 0;
    virtual int32_t Rewind() = 0;
    virtual int32_t Stop() = 0;
    virtual int32_t SetVolume(float volume) = 0;
    virtual int32_t SetFrequency(int32_t hz) = 0;
    virtual int32_t SetPan(float pan) = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsPaused() = 0;

    bool repeat = false;  // set by LoopSound
};

// What WavSound and OggSound share: the whole sound as PCM in one static buffer.
class BufferSound : public Sound {
public:
    BufferSound();
    ~BufferSound() override;
    int32_t Pause() override;
    int32_t Rewind() override;
    int32_t Stop() override;
    int32_t SetVolume(float volume) override;
    int32_t SetFrequency(int32_t hz) override;
    int32_t SetPan(float pan) override;
    bool IsPlaying() override;
    bool IsPaused() override;

    std::unique_ptr<sound::Buffer> buffer;  // none when loading failed
    bool paused = false;

protected:
    int32_t PlayBuffer(bool looping);
};

class WavSound : public BufferSound {
public:
    int32_t Load(const String& path) override;
    int32_t Play() override;  // once
};

class OggSound : public BufferSound {
public:
    int32_t Load(const String& path) override;
    int32_t Play() override;  // looping when the repeat flag is set
};

class Mp3Sound : public Sound {
public:
    Mp3Sound();
    ~Mp3Sound() override;
    int32_t Load(const String& path) override;
    int32_t Play() override;
    int32_t Pause() override;
    int32_t Rewind() override;
    int32_t Stop() override;
    int32_t SetVolume(float volume) override;
    int32_t SetFrequency(int32_t hz) override;
    int32_t SetPan(float pan) override;
    bool IsPlaying() override;
    bool IsPaused() override;

    enum State : int32_t { kNothing = 0, kStopped = 1, kPaused = 2, kRunning = 3 };
    std::unique_ptr<stream::Player> graph;  // none before a successful load
    int32_t state = kNothing;
};

// The sound class a path asks for: ".wav", ".ogg", ".mp3" searched for in that order,
// case-sensitively, anywhere in the path; anything else is tried as WAV.
std::unique_ptr<Sound> NewSoundForPath(const String& path);
