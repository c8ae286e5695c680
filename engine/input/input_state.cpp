/*
 * Defines the one input state that the input subsystem's files share.
 */
#include "engine/input/input_state.h"

InputState gInput;
