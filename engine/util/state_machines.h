#pragma once
#include <cstdint>

// Named finite-state machines. A state name is a text reference compared by identity:
// pass the same text object whenever the same state is meant. "None" is nullptr.
// Handles outside the registry are ignored (0 or nullptr).

void CreateStateMachineList();
void FreeStateMachineList();  // frees every machine and state

int CreateStateMachine(const char* initialState);
int AddMachineState(int machine, const char* state, int capacity);  // non-zero when done
void AddMachineTransition(int machine, const char* state, int32_t input, const char* nextState);
const char* GetMachineState(int machine);
void SetMachineState(int machine, const char* state);
const char* FeedMachineInput(int machine, int32_t input);
