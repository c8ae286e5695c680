#pragma once
#include "engine/audio/audio_state.h"
#include "engine/frame/frame_state.h"
#include "engine/graphics/graphics_state.h"
#include "engine/input/input_state.h"
#include "engine/net/net_state.h"
#include "engine/pack/pack_state.h"
#include "engine/scene3d/scene3d_state.h"
#include "engine/text/text_state.h"
#include "engine/util/util_state.h"
#include "engine/video/video_state.h"

// The engine's state, all of it in one view. Each subsystem keeps its globals in its own
// record (gFrame in frame_state.h, gGraphics in graphics_state.h, ...), which its own code
// reaches directly; this view is for tests and benchmarks that look at everything, and
// for subsystems not yet moved to their own record. Engine code should not include it.
struct EngineState {
    FrameState& frame;
    GraphicsState& graphics;
    InputState& input;
    AudioState& audio;
    TextState& text;
    PackState& pack;
    VideoState& video;
    UtilState& util;
    Scene3DState& scene3d;
    NetState& net;
};

extern EngineState gEngine;
