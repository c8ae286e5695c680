#pragma once

// The mounted resource pack.
// Owned by this subsystem; fields are added as its operations need them.
struct PackState {
};
