#include "engine/pack/pack_status.h"

#include "engine/frame/engine_state.h"
#include "engine/pack/resource_pack.h"

bool IsPackMounted() { return gEngine.pack.current && gEngine.pack.current->IsMounted(); }
