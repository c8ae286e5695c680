/*
 * Binds the all-subsystem view to each subsystem's own global record.
 */
#include "engine/frame/engine_state.h"

EngineState gEngine{gFrame, gGraphics, gInput, gAudio, gText, gPack, gVideo, gUtil, gScene3D, gNet};
