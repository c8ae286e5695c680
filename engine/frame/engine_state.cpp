#include "engine/frame/engine_state.h"

namespace {

// Subsystems that do not keep a record of their own yet.
VideoState gVideoState;
Scene3DState gScene3DState;
NetState gNetState;

} // namespace

EngineState gEngine{gFrame, gGraphics,   gInput, gAudio,        gText,
                    gPack,  gVideoState, gUtil,  gScene3DState, gNetState};
