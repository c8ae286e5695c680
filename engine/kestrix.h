#pragma once

// Kestrix: the engine's public, flat API. The game includes this header only.
// Each subsystem adds the headers of its public operations below.

#include "engine/frame/engine_state.h"
#include "engine/text/kx_string.h"
