/*
 * Defines the one global PackState, which starts with no current pack.
 */
#include "engine/pack/pack_state.h"

PackState gPack;
