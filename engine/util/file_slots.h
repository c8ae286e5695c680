#pragma once
#include <cstdint>

#include "engine/util/util_state.h"

// Slot lookup shared by the file table's parts.

// The slot behind a handle when it is in use, else nullptr.
FileSlot* FindUsedSlot(int handle);
// A file slot (not a directory), open or a closed temporary one, else nullptr.
FileSlot* FindFileSlot(int handle);
// A file slot whose stream is open, else nullptr.
FileSlot* FindOpenFile(int handle);

// Adds n to a slot's byte counter, wrapping as a 32-bit counter does.
inline void AdvancePosition(FileSlot& slot, int64_t n) {
    slot.position = static_cast<int32_t>(static_cast<uint32_t>(slot.position) + static_cast<uint32_t>(n));
}
