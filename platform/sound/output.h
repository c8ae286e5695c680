#pragma once
#include <string>
#include <vector>

#include "platform/sound/mixer.h"

// The one system audio device (44100 Hz, stereo, 16-bit), shared by the sound device and
// every MP3 stream. It is opened on first use and closed when its last user lets go.
namespace sound {

// The mixer the system device plays.
Mixer& SystemMixer();

// Opens the system device if it is not open yet. False when there is no usable audio
// device (no card, or the audio driver refuses); the caller then runs silent.
bool AcquireSystemOutput();
void ReleaseSystemOutput();

}  // namespace sound

namespace sound {

// Names of the playback devices, the default device first. False when the audio system
// cannot be started.
bool ListOutputDevices(std::vector<std::string>* names);

}  // namespace sound
