/*
 * Keeps memory banks in gUtil.banks, a handle registry of Bank records, each owning a zeroed byte
 * block and its size. Every operation resolves its handle through FindBank. The typed peeks and
 * pokes also go through Field, which gives an address only when the whole value fits, so
 * out-of-range peeks return 0 and pokes write nothing. Integers pass through the bytes
 * little-endian helpers, while floats are copied as raw bytes. ResizeBank swaps in a new block, so
 * earlier GetBankAddress results no longer point at the bank.
 */
#include "engine/util/bank_list_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/util/util_state.h"
#include "platform/bytes.h"

namespace {

// The nothrow form returns null instead of throwing, and the () zeroes every byte. Size 0 still
// gives a non-null empty array, so empty banks pass CreateBank's check.
std::unique_ptr<uint8_t[]> NewZeroBlock(uint32_t size) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
}

// Where a value of `width` bytes at `offset` lies wholly inside the bank, its address.
uint8_t* Field(int bank, int offset, uint32_t width) {
    Bank* b = FindBank(bank);
    // The sum is taken in 64 bits so a large offset plus width cannot wrap. For example, size 8,
    // offset 6, width 4 gives 10 > 8, so the result is null.
    if (!b || offset < 0 || uint64_t(offset) + width > b->size) {
        return nullptr;
    }
    return b->data.get() + offset;
}

// Bytes from `offset` to the end of the bank, or -1 when offset is outside it.
int64_t RoomAfter(const Bank& b, int offset) {
    // An offset equal to the size is allowed and gives 0 room. Callers copy only when room > 0, so
    // nothing is copied.
    if (offset < 0 || uint32_t(offset) > b.size) {
        return -1;
    }
    return int64_t(b.size) - offset;
}

}  // namespace

void CreateBankList() {}  // the list lives in the engine record; a running one keeps its banks

void FreeBankList() { gUtil.banks.Clear(); }

Bank* FindBank(int bank) { return gUtil.banks.Find(bank); }

int CreateBank(int size) {
    auto bank = std::unique_ptr<Bank>(new (std::nothrow) Bank);
    if (!bank) {
        return 0;
    }
    // A negative size becomes 0, giving a valid empty bank rather than a failure.
    bank->size = uint32_t(std::max(size, 0));
    bank->data = NewZeroBlock(bank->size);
    if (!bank->data) {
        return 0;
    }
    try {
        return gUtil.banks.Add(std::move(bank));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void FreeBank(int bank) { gUtil.banks.Free(bank); }

int GetBankSize(int bank) {
    Bank* b = FindBank(bank);
    return b ? int(b->size) : 0;
}

void ResizeBank(int bank, int size) {
    Bank* b = FindBank(bank);
    if (!b) {
        return;
    }
    // The new block is allocated before b is touched, so a failed allocation leaves the old size
    // and data together. Shrinking 8 to 4 keeps bytes 0..3; growing 4 to 8 keeps all four and
    // leaves 4..7 zero.
    uint32_t newSize = uint32_t(std::max(size, 0));
    auto block = NewZeroBlock(newSize);
    if (!block) {
        return;  // out of memory: the bank keeps its old block
    }
    std::memcpy(block.get(), b->data.get(), std::min(b->size, newSize));
    b->data = std::move(block);
    b->size = newSize;
}

void CopyBank(int sourceBank, int sourceOffset, int destinationBank, int destinationOffset, int count) {
    Bank* src = FindBank(sourceBank);
    Bank* dst = FindBank(destinationBank);
    // Each offset must lie strictly inside its bank, and count is then cut to what fits after
    // both. For example, source size 10 at offset 8 into a large destination at 0 with count 50
    // gives n = 2.
    if (!src || !dst || count <= 0 || sourceOffset < 0 || destinationOffset < 0 ||
        uint32_t(sourceOffset) >= src->size || uint32_t(destinationOffset) >= dst->size) {
        return;
    }
    uint32_t n = uint32_t(count);
    n = std::min(n, src->size - uint32_t(sourceOffset));
    n = std::min(n, dst->size - uint32_t(destinationOffset));
    // The same bank and offset would copy every byte onto itself.
    if (src == dst && sourceOffset == destinationOffset) {
        return;
    }
    // memmove copies overlapping ranges in the safe direction (backwards when moving up).
    std::memmove(dst->data.get() + destinationOffset, src->data.get() + sourceOffset, n);
}

int PeekByte(int bank, int offset) {
    const uint8_t* p = Field(bank, offset, 1);
    return p ? *p : 0;
}

int PeekShort(int bank, int offset) {
    const uint8_t* p = Field(bank, offset, 2);
    return p ? int(bytes::Le16(p)) : 0;
}

int32_t PeekInt(int bank, int offset) {
    const uint8_t* p = Field(bank, offset, 4);
    return p ? int32_t(bytes::Le32(p)) : 0;
}

float PeekFloat(int bank, int offset) {
    const uint8_t* p = Field(bank, offset, 4);
    if (!p) {
        return 0.0f;
    }
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Only the low 8 bits are stored, so 300 stores 44.
void PokeByte(int bank, int offset, int value) {
    if (uint8_t* p = Field(bank, offset, 1)) {
        *p = uint8_t(value);
    }
}

void PokeShort(int bank, int offset, int value) {
    if (uint8_t* p = Field(bank, offset, 2)) {
        bytes::StoreLe16(p, uint16_t(value));
    }
}

void PokeInt(int bank, int offset, int32_t value) {
    if (uint8_t* p = Field(bank, offset, 4)) {
        bytes::StoreLe32(p, uint32_t(value));
    }
}

void PokeFloat(int bank, int offset, float value) {
    if (uint8_t* p = Field(bank, offset, 4)) {
        std::memcpy(p, &value, 4);
    }
}

// Unlike the pokes, a block that runs past the end is cut short rather than refused: size 10,
// offset 7, count 8 writes 3 bytes.
void PokeMemory(int bank, int offset, const void* source, int count) {
    Bank* b = FindBank(bank);
    if (!b || !source || count <= 0) {
        return;
    }
    int64_t room = RoomAfter(*b, offset);
    if (room > 0) {
        std::memcpy(b->data.get() + offset, source, size_t(std::min<int64_t>(count, room)));
    }
}

void PeekMemory(int bank, int offset, void* destination, int count) {
    Bank* b = FindBank(bank);
    if (!b || !destination || count <= 0) {
        return;
    }
    int64_t room = RoomAfter(*b, offset);
    if (room > 0) {
        std::memcpy(destination, b->data.get() + offset, size_t(std::min<int64_t>(count, room)));
    }
}

void* GetBankAddress(int bank) {
    Bank* b = FindBank(bank);
    return b ? b->data.get() : nullptr;
}
