#pragma once
#include <cstdint>

// Memory banks: zero-initialised byte blocks addressed by handles from 1. Values are
// stored little-endian. An operation on a handle of 0, beyond the list or of a freed bank,
// or whose value does not fit inside the bank, touches nothing and returns 0.

void CreateBankList();
void FreeBankList();  // frees every bank still allocated

int CreateBank(int size);  // negative sizes give an empty bank; 0 when out of memory
void FreeBank(int bank);
int GetBankSize(int bank);
void ResizeBank(int bank, int size);
void CopyBank(int sourceBank, int sourceOffset, int destinationBank, int destinationOffset, int count);

int PeekByte(int bank, int offset);   // 0..255
int PeekShort(int bank, int offset);  // 0..65535
int32_t PeekInt(int bank, int offset);
float PeekFloat(int bank, int offset);
void PokeByte(int bank, int offset, int value);
void PokeShort(int bank, int offset, int value);
void PokeInt(int bank, int offset, int32_t value);
void PokeFloat(int bank, int offset, float value);

// Copy up to count bytes between the bank at offset and outside memory; the count is
// limited to the bytes left in the bank after offset.
void PokeMemory(int bank, int offset, const void* source, int count);
void PeekMemory(int bank, int offset, void* destination, int count);

void* GetBankAddress(int bank);

// The bank behind a handle, or nullptr; for the engine's own byte-level users.
struct Bank;
Bank* FindBank(int bank);
