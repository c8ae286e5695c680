#include "engine/frame/engine_state.h"

EngineState gEngine;
