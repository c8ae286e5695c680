#pragma once

// The video list.
// Owned by this subsystem; fields are added as its operations need them.
struct VideoState {
};
