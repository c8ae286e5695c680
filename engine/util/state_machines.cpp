/*
 * Keeps finite-state machines in the engine record's handle registry, each mapping state-name
 * pointers to a MachineState whose parallel inputs and next arrays are sized when the state is
 * added. A machine is created with a current state, then states are added, then transitions are
 * filled into the first free slot of their source state. FeedMachineInput looks up the current
 * state, scans its filled slots in order and moves to the first matching input.
 */
#include "engine/util/state_machines.h"

#include <new>

#include "engine/util/util_state.h"

namespace {

// Null for 0, handles past the registry and freed slots, so every function below does nothing on
// those handles.
StateMachine* FindMachine(int machine) { return gUtil.machines.Find(machine); }

}  // namespace

void CreateStateMachineList() {}  // the list lives in the engine record; a running one is kept

void FreeStateMachineList() { gUtil.machines.Clear(); }

int CreateStateMachine(const char* initialState) {
    try {
        // The initial state need not be added; if it never is, the first FeedMachineInput clears
        // current to null. Allocation failure returns handle 0.
        auto machine = std::make_unique<StateMachine>();
        machine->current = initialState;
        return gUtil.machines.Add(std::move(machine));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int AddMachineState(int machine, const char* state, int capacity) {
    StateMachine* m = FindMachine(machine);
    if (!m) {
        return 0;
    }
    // Keys are pointers: the same text object again keeps its capacity and transitions, while
    // another text with equal characters becomes a separate state.
    if (m->states.count(state)) {
        return 1;  // the existing state stays as it is
    }
    try {
        MachineState s;
        s.name = state;
        // Capacity below 1 becomes 1, so 0 or -3 still gives one transition slot.
        s.capacity = capacity < 1 ? 1 : capacity;
        s.inputs.assign(size_t(s.capacity), 0);
        s.next.assign(size_t(s.capacity), nullptr);
        m->states.emplace(state, std::move(s));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void AddMachineTransition(int machine, const char* state, int32_t input, const char* nextState) {
    StateMachine* m = FindMachine(machine);
    if (!m) {
        return;
    }
    auto it = m->states.find(state);
    if (it == m->states.end()) {
        return;
    }
    MachineState& s = it->second;
    // Filled slots stay contiguous from 0; when all capacity slots are set the transition is
    // dropped, and a repeated input is stored again but only its earlier slot is ever matched.
    for (int i = 0; i < s.capacity; ++i) {
        if (!s.next[size_t(i)]) {
            s.inputs[size_t(i)] = input;
            s.next[size_t(i)] = nextState;
            return;
        }
    }
}

const char* GetMachineState(int machine) {
    StateMachine* m = FindMachine(machine);
    return m ? m->current : nullptr;
}

void SetMachineState(int machine, const char* state) {
    if (StateMachine* m = FindMachine(machine)) {
        m->current = state;
    }
}

const char* FeedMachineInput(int machine, int32_t input) {
    StateMachine* m = FindMachine(machine);
    if (!m || !m->current) {
        return nullptr;
    }
    auto it = m->states.find(m->current);
    // A current state that was never added ends the machine: later feeds return null until
    // SetMachineState.
    if (it == m->states.end()) {
        m->current = nullptr;
        return nullptr;
    }
    const MachineState& s = it->second;
    // The scan stops at the first unset slot since slots fill in order; no matching input leaves
    // current unchanged.
    for (int i = 0; i < s.capacity && s.next[size_t(i)]; ++i) {
        if (s.inputs[size_t(i)] == input) {
            m->current = s.next[size_t(i)];
            break;
        }
    }
    return m->current;
}
