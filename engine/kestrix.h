#pragma once

// Kestrix: the engine's public, flat API. The game includes this header only.
// Each subsystem adds the headers of its public operations below.

#include "engine/frame/engine_state.h"
#include "engine/text/kx_string.h"
#include "engine/util/random.h"
#include "engine/util/file_table.h"
#include "engine/util/file_paths.h"
#include "engine/util/checksums.h"
#include "engine/util/bank_list.h"
#include "engine/util/math_functions.h"
#include "engine/util/state_machines.h"
#include "engine/input/joystick.h"
#include "engine/input/keyboard.h"
#include "engine/input/mouse.h"
#include "engine/audio/sound_functions.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/display_modes.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scene.h"
#include "engine/graphics/primitives.h"
#include "engine/frame/entry.h"
#include "engine/frame/window.h"
#include "engine/frame/frame_update.h"
#include "engine/frame/timing.h"
#include "engine/frame/runtime_error.h"
#include "engine/text/string_functions.h"
