#pragma once

/// @file
/// Kestrix: the engine's public, flat API, and the whole of it a game sees. A game includes
/// this header only. Subsystems in their usual order; each banner lists the headers of
/// that subsystem's public operations. The headers named here include only one another
/// and the C++ standard library: nothing reaches the engine's state or the platform layer.

// --- frame: entry, window, frame update, timing, errors, log, folders, screenshots ---
#include "engine/frame/debug_log.h"
#include "engine/frame/entry.h"
#include "engine/frame/frame_update.h"
#include "engine/frame/input_recording.h"
#include "engine/frame/program_folder.h"
#include "engine/frame/runtime_error.h"
#include "engine/frame/screenshot.h"
#include "engine/frame/special_folders.h"
#include "engine/frame/timing.h"
#include "engine/frame/window.h"

// --- graphics: device and modes, states, scene, primitives, images, pixels ---
#include "engine/graphics/collision.h"
#include "engine/graphics/device_setup.h"
#include "engine/graphics/display_modes.h"
#include "engine/graphics/image_drawing.h"
#include "engine/graphics/images.h"
#include "engine/graphics/pixel_access.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_states.h"
#include "engine/graphics/scaling.h"
#include "engine/graphics/scene.h"

// --- input: key, mouse-button and joystick-button codes; keyboard, mouse, joysticks ---
#include "engine/input/input_codes.h"
#include "engine/input/joystick.h"
#include "engine/input/keyboard.h"
#include "engine/input/mouse.h"

// --- audio: sounds ---
#include "engine/audio/sound_functions.h"

// --- text: strings, string functions, fonts ---
#include "engine/text/fonts.h"
#include "engine/text/kx_string.h"
#include "engine/text/string_functions.h"

// --- pack: mounting, gzip files, asset loaders ---
#include "engine/pack/gzip_files.h"
#include "engine/pack/pack_loaders.h"
#include "engine/pack/pack_mount.h"
#include "engine/pack/pack_status.h"

// --- video: videos and animated textures ---
#include "engine/video/video_list.h"

// --- util: random numbers, files, checksums, banks, math, state machines ---
#include "engine/util/bank_list.h"
#include "engine/util/checksums.h"
#include "engine/util/file_paths.h"
#include "engine/util/file_replace.h"
#include "engine/util/file_table.h"
#include "engine/util/math_functions.h"
#include "engine/util/random.h"
#include "engine/util/state_machines.h"

// --- 3D scene: entities, meshes, cameras, lights, terrain, the vector they report ---
#include "engine/scene3d/camera.h"
#include "engine/scene3d/entity_functions.h"
#include "engine/scene3d/lights.h"
#include "engine/scene3d/line3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/render_switches.h"
#include "engine/scene3d/render_world.h"
#include "engine/scene3d/terrain.h"
#include "engine/scene3d/vector3.h"

// --- networking: peer sessions and the values packets carry ---
#include "engine/net/net_types.h"
#include "engine/net/network.h"
