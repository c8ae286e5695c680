#pragma once

#include "engine/util/bank_list.h"

// The bank behind a handle, or nullptr; for the engine's own byte-level users.
struct Bank;
Bank* FindBank(int bank);
