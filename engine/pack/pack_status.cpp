/*
 * Reports true only when a current pack exists and is mounted.
 */
#include "engine/pack/pack_status.h"

#include "engine/pack/pack_state.h"
#include "engine/pack/resource_pack.h"

bool IsPackMounted() { return gPack.current && gPack.current->IsMounted(); }
