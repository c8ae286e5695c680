#include "engine/util/state_machines.h"

// Placeholder until this subsystem's registry is built; the owner replaces this file.
void CreateStateMachineList() {}
void FreeStateMachineList() {}
