#pragma once
#include <cstdint>

/// @file
/// Named finite-state machines. A state name is a text reference compared by identity:
/// pass the same text object whenever the same state is meant. "None" is nullptr.
/// Handles outside the registry are ignored (0 or nullptr).

/// Makes the machine registry (engine start-up).
void CreateStateMachineList();
/// Frees every machine and state (engine shutdown).
void FreeStateMachineList();

/// A new machine in initialState; returns its handle (from 1).
int CreateStateMachine(const char* initialState);
/// Adds a state with room for capacity transitions; non-zero when done.
int AddMachineState(int machine, const char* state, int capacity);
/// Adds the transition: in state, input leads to nextState.
void AddMachineTransition(int machine, const char* state, int32_t input, const char* nextState);
/// The current state; nullptr for none.
const char* GetMachineState(int machine);
/// Makes state the current one.
void SetMachineState(int machine, const char* state);
/// Follows the current state's transition for input (staying put when it has none) and
/// returns the current state; nullptr when there is none or it was never added.
const char* FeedMachineInput(int machine, int32_t input);
