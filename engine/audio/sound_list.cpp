/*
 * Owns the sound registry and the sound device, both kept in the global audio record: creation
 * makes the registry and then opens the device, each frame restarts finished repeating sounds, and
 * shutdown frees every sound before the primary buffer and the device.
 */
#include "engine/audio/sound_list.h"

#include "engine/audio/audio_state.h"
#include "engine/audio/sound.h"
#include "platform/sound/device.h"

namespace {

// Enumeration callback counting each reported device; it answers false from the tenth on.
bool CountDevice(const char*, void* context) {
    int* seen = static_cast<int*>(context);
    ++*seen;
    return *seen < 10;
}

// Opens the sound device at 44100 Hz stereo 16-bit; on any failure the engine runs without
// sound (or with the device but an unchanged primary format).
void SetUpSoundDevice() {
    AudioState& audio = gAudio;
    if (!audio.device) {
        // Kept as a raw pointer in the audio record; FreeSoundList deletes it.
        audio.device = sound::Device::Create().release();
        if (!audio.device) {
            return;
        }
    }
    // On failure the device stays, but no primary buffer or format is set.
    if (audio.device->SetCooperativeLevel(sound::kCooperativePriority) < 0) {
        return;
    }
    if (!audio.primary) {
        sound::BufferDesc desc;
        desc.flags = sound::kBufferPrimary | sound::kBufferCtrl3D;
        std::unique_ptr<sound::Buffer> primary;
        if (audio.device->CreateBuffer(desc, &primary) >= 0) {
            audio.primary = primary.release();
        }
    }
    sound::Caps caps;
    caps.size = sizeof(caps);
    const bool capsRead = audio.device->GetCaps(&caps) >= 0;
    if (audio.primary && capsRead && (caps.flags & sound::kCapsPrimaryStereo) &&
        (caps.flags & sound::kCapsPrimary16Bit)) {
        sound::WaveFormat format;
        format.formatTag = sound::kFormatPcm;
        format.channels = 2;
        format.samplesPerSec = 44100;
        format.bitsPerSample = 16;
        // Two channels of 16 bits give 4 bytes a frame, so 44100 frames make 176400 bytes a
        // second.
        format.blockAlign = 4;
        format.avgBytesPerSec = 44100 * 4;
        audio.primary->SetFormat(format);
    }
    int seen = 0;
    // Only the enumeration's success decides here; the count itself is not looked at.
    if (sound::Device::EnumerateDevices(CountDevice, &seen) >= 0) {
        audio.device->SetSpeakerConfig(sound::kSpeakerStereo);
    }
}

}  // namespace

void CreateSoundList() {
    if (gAudio.list) {
        delete gAudio.list;
    }
    gAudio.list = new SoundList;
    SetUpSoundDevice();
}

void FreeSoundList() {
    AudioState& audio = gAudio;
    if (audio.list) {
        // Sounds go first, so none outlives the device its buffers were created on.
        audio.list->slots.Clear();
        delete audio.list;
        audio.list = nullptr;
    }
    delete audio.primary;
    audio.primary = nullptr;
    delete audio.device;
    audio.device = nullptr;
}

bool HasSoundList() { return gAudio.list != nullptr; }

void UpdateSoundList() {
    if (!gAudio.device || !gAudio.list) {
        return;
    }
    gAudio.list->slots.ForEach([](int32_t, Sound& s) {
        // Paused sounds are left alone, so a PauseSound is not undone by the next frame.
        if (s.repeat && !s.IsPlaying() && !s.IsPaused()) {
            s.Rewind();
            s.Play();
        }
    });
}

Sound* FindSound(int handle) {
    SoundList* list = gAudio.list;
    return list ? list->slots.Find(handle) : nullptr;
}
