/*
 * Defines the frame subsystem's one global record, with the header's start values.
 */
#include "engine/frame/frame_state.h"

FrameState gFrame;
