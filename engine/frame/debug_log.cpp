#include "engine/frame/debug_log.h"

// Placeholder until this subsystem's registry is built; the owner replaces this file.
void CloseDebugLog() {}
