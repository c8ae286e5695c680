/*
 * Defines the single AudioState instance that the audio subsystem shares.
 */
#include "engine/audio/audio_state.h"

AudioState gAudio;
