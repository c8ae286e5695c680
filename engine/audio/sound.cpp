/*
 * Plays, pauses, stops and adjusts loaded sounds of three kinds. WAV and OGG sounds pass each call
 * to a sound::Buffer and return kSoundFail when they have none. MP3 sounds drive a graph through a
 * state of nothing, stopped, running or paused, and refuse calls that do not fit that state. Both
 * kinds share one volume table indexed through SoundVolumeIndex. NewSoundForPath chooses the kind
 * from the path.
 */
#include "engine/audio/sound.h"

#include <cmath>
#include <cstring>

#include "platform/sound/device.h"
#include "platform/stream/mp3_stream.h"

// Index 0 is -10000. Index k is lround(1000 * log10(k / 64)), so 64 gives 0 and 32 gives -301.
const std::array<int32_t, 65> kSoundVolumeTable = [] {
    std::array<int32_t, 65> table{};
    table[0] = -10000;
    for (int k = 1; k <= 64; ++k) {
        table[k] = static_cast<int32_t>(std::lround(1000.0 * std::log10(k / 64.0)));
    }
    return table;
}();

// Maps 0..1 onto 0..64 by truncation, so 0.26 gives 16 and 1.0 gives 64. Values above 1 clamp to
// 64, while zero, negatives and NaN give 0, the -10000 entry.
int SoundVolumeIndex(float volume) {
    if (!(volume > 0.0f)) {  // also NaN
        return 0;
    }
    if (volume > 1.0f) {
        volume = 1.0f;
    }
    return static_cast<int>(volume * 64.0f);
}

namespace {

// NaN counts as centre, and out-of-range values clamp. For example, -0.5 gives 5000.
int32_t PanToHundredths(float pan) {
    if (std::isnan(pan)) {
        pan = 0.0f;
    }
    pan = pan < -1.0f ? -1.0f : pan > 1.0f ? 1.0f : pan;
    // Positive pan runs to the left: +1 is -10000.
    return static_cast<int32_t>(pan * -10000.0f);
}

}  // namespace

// ---- WavSound and OggSound ----

BufferSound::BufferSound() = default;
BufferSound::~BufferSound() = default;

int32_t BufferSound::PlayBuffer(bool looping) {
    if (!buffer) {
        return kSoundFail;
    }
    // Cleared before Play, so IsPaused reports false even when Play fails.
    paused = false;
    return buffer->Play(looping ? sound::kPlayLooping : 0);
}

int32_t BufferSound::Pause() {
    if (!buffer) {
        return kSoundFail;
    }
    paused = true;
    return buffer->Stop();
}

int32_t BufferSound::Rewind() {
    if (!buffer) {
        return kSoundFail;
    }
    return buffer->SetCurrentPosition(0);
}

// Unlike Pause, this also rewinds, but only after the buffer's Stop succeeded.
int32_t BufferSound::Stop() {
    if (!buffer) {
        return kSoundFail;
    }
    paused = true;
    int32_t result = buffer->Stop();
    if (result < 0) {
        return result;
    }
    return buffer->SetCurrentPosition(0);
}

int32_t BufferSound::SetVolume(float volume) {
    const int index = SoundVolumeIndex(volume);
    if (!buffer) {
        return kSoundFail;
    }
    return buffer->SetVolume(kSoundVolumeTable[index]);
}

int32_t BufferSound::SetFrequency(int32_t hz) {
    if (!buffer) {
        return kSoundFail;
    }
    // Refused here rather than wrapped into a huge unsigned frequency by the cast.
    if (hz < 0) {
        return sound::kErrInvalidParam;
    }
    return buffer->SetFrequency(static_cast<uint32_t>(hz));
}

int32_t BufferSound::SetPan(float pan) {
    const int32_t value = PanToHundredths(pan);
    if (!buffer) {
        return kSoundFail;
    }
    return buffer->SetPan(value);
}

bool BufferSound::IsPlaying() {
    if (!buffer) {
        return false;
    }
    uint32_t status = 0;
    // A failed status query counts as not playing.
    return buffer->GetStatus(&status) >= 0 && (status & sound::kStatusPlaying) != 0;
}

bool BufferSound::IsPaused() { return paused; }

int32_t WavSound::Play() { return PlayBuffer(false); }

int32_t OggSound::Play() { return PlayBuffer(repeat); }

// ---- Mp3Sound ----

Mp3Sound::Mp3Sound() = default;
Mp3Sound::~Mp3Sound() = default;

// Allowed only from stopped or paused, and the state moves only when the graph reports success.
int32_t Mp3Sound::Play() {
    if (state != kStopped && state != kPaused) {
        return kMp3PlayNotAllowed;
    }
    int32_t result = graph->Run();
    if (result >= 0) {
        state = kRunning;
    }
    return result;
}

int32_t Mp3Sound::Pause() {
    if (state != kRunning && state != kStopped) {
        return kMp3PauseNotAllowed;
    }
    int32_t result = graph->Pause();
    if (result >= 0) {
        state = kPaused;
    }
    return result;
}

int32_t Mp3Sound::Rewind() {
    if (state == kNothing) {
        return kMp3RewindNotAllowed;
    }
    // A refusal from Stop, as when already stopped, is ignored, and the seek happens anyway.
    Stop();
    return graph->SetPosition(0);
}

int32_t Mp3Sound::Stop() {
    if (state != kRunning && state != kPaused) {
        return kMp3StopNotAllowed;
    }
    int32_t result = graph->Stop();
    if (result >= 0) {
        state = kStopped;
    }
    return result;
}

int32_t Mp3Sound::SetVolume(float volume) {
    if (state == kNothing) {
        return kMp3VolumeNotAllowed;
    }
    return graph->SetVolume(kSoundVolumeTable[SoundVolumeIndex(volume)]);
}

// Frequency and pan are accepted but change nothing on an MP3.
int32_t Mp3Sound::SetFrequency(int32_t) { return 0; }

int32_t Mp3Sound::SetPan(float) { return 0; }

bool Mp3Sound::IsPlaying() {
    // A sound that is not yet loaded, or is paused, reports false. Otherwise the result is whether
    // the graph has not yet reached its end.
    if (state == kNothing || state == kPaused) {
        return false;
    }
    return !graph->AtEnd();
}

bool Mp3Sound::IsPaused() { return state == kPaused; }

// ---- Class choice ----

std::unique_ptr<Sound> NewSoundForPath(const String& path) {
    // The extension may appear anywhere in the path, and matching is case-sensitive. Checks run in
    // the order .wav, .ogg, .mp3, so "a.wav.mp3" becomes a WavSound, and anything unmatched also
    // falls back to WavSound.
    const char* text = path.Text();
    if (std::strstr(text, ".wav")) {
        return std::make_unique<WavSound>();
    }
    if (std::strstr(text, ".ogg")) {
        return std::make_unique<OggSound>();
    }
    if (std::strstr(text, ".mp3")) {
        return std::make_unique<Mp3Sound>();
    }
    return std::make_unique<WavSound>();
}
