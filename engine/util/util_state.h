#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/text/kx_string.h"
#include "engine/util/handle_slots.h"
#include "platform/os/directory.h"

// Random generator, file table, memory banks and state machines.

// The process-wide MT19937. `engine` produces the reference sequence; `left`, `next` and
// `seeded` follow the generator's bookkeeping so that seeding and the regeneration of all
// 624 words (when `left` reaches 0) can be seen from outside.
struct RandomGenerator {
    std::mt19937 engine;
    uint32_t left = 1;
    uint32_t next = 0;
    bool seeded = false;
};

enum : int { kFileKindFile = 1, kFileKindDirectory = 2 };

struct FileSlot {
    bool used = false;
    std::FILE* stream = nullptr;
    String name;
    int32_t position = 0;
    int32_t size = 0;
    int kind = 0;
    std::unique_ptr<os::DirectoryReader> search;
    bool temporary = false;
    // Streams opened for update must be repositioned between a read and a write.
    enum class LastAccess { None, Read, Write } lastAccess = LastAccess::None;
};

constexpr int kFileTableSlots = 256;

struct FileTable {
    int count = 0;
    std::array<FileSlot, kFileTableSlots> slots;
};

struct Bank {
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
};

struct MachineState {
    const char* name = nullptr;
    int capacity = 1;
    std::vector<int32_t> inputs;
    std::vector<const char*> next;  // a slot is used when its next-state name is set
};

// State names are compared by the address of their text, not by its characters.
struct StateMachine {
    std::map<const char*, MachineState, std::less<const char*>> states;
    const char* current = nullptr;
};

struct UtilState {
    RandomGenerator random;
    std::unique_ptr<FileTable> files;  // made at start-up (or on first open)
    HandleSlots<Bank> banks;
    HandleSlots<StateMachine> machines;
};

// Reached only by this subsystem's own code; the others call its functions.
extern UtilState gUtil;
