/*
 * Shares one SDL playback device among its users by reference count. The first AcquireSystemOutput
 * starts SDL audio, opens the device with FillFromMixer as its callback and unpauses it; the last
 * ReleaseSystemOutput closes it again. The callback runs on SDL's audio thread and feeds the one
 * system mixer, which is never freed. gOutputMutex guards only the count and device, not the
 * mixer.
 */
#include "platform/sound/output.h"

#include <SDL.h>

#include <mutex>

#include "platform/os/sdl_error.h"
#include "platform/sound/sound_types.h"

namespace sound {

namespace {

std::mutex gOutputMutex;
int gUsers = 0;
SDL_AudioDeviceID gDeviceId = 0;

void FillFromMixer(void* userdata, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(userdata);
    // len is in bytes, at 2 bytes per sample and 2 channels, so 4096 bytes are 1024 frames.
    mixer->Mix(reinterpret_cast<int16_t*>(stream), len / (2 * kDeviceChannels));
}

}  // namespace

Mixer& SystemMixer() {
    // Never destroyed: the audio thread may still pull from it while the program exits.
    static Mixer* mixer = new Mixer;
    return *mixer;
}

bool AcquireSystemOutput() {
    std::lock_guard<std::mutex> lock(gOutputMutex);
    if (gUsers > 0) {
        // Later users only raise the count, because the device is already open and playing.
        ++gUsers;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        os::SetLastSdlError("cannot start the sound system");
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = 1024;
    want.callback = FillFromMixer;
    want.userdata = &SystemMixer();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    gDeviceId = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (gDeviceId == 0) {
        os::SetLastSdlError("cannot open the sound output");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Unpausing starts the callbacks; until then the mixer is never pulled.
    SDL_PauseAudioDevice(gDeviceId, 0);
    gUsers = 1;
    return true;
}

void ReleaseSystemOutput() {
    std::lock_guard<std::mutex> lock(gOutputMutex);
    // A release without a matching acquire is ignored, and only the last release closes the
    // device.
    if (gUsers == 0 || --gUsers > 0) {
        return;
    }
    SDL_CloseAudioDevice(gDeviceId);
    gDeviceId = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace sound

namespace sound {

bool ListOutputDevices(std::vector<std::string>* names) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        os::SetLastSdlError("cannot start the sound system");
        return false;
    }
    names->clear();
    // The placeholder sits at index 0, so SDL device i ends up at index i + 1.
    names->push_back("Default output");
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names->push_back(name ? name : "");
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}

}  // namespace sound
