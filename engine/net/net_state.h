#pragma once

// Peer sessions.
// Owned by this subsystem; fields are added as its operations need them.
struct NetState {
};
