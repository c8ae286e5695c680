#pragma once

// The font registry and the selected font.
// Owned by this subsystem; fields are added as its operations need them.
struct TextState {
};
