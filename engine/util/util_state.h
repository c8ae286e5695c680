#pragma once

// Random generator, file table, memory banks and state machines.
// Owned by this subsystem; fields are added as its operations need them.
struct UtilState {
};
