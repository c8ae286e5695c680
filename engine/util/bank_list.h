#pragma once
#include <cstdint>

/// @file
/// Memory banks: zero-initialised byte blocks addressed by handles from 1. Values are
/// stored little-endian. An operation on a handle of 0, beyond the list or of a freed bank,
/// or whose value does not fit inside the bank, touches nothing and returns 0.

/// Makes the bank registry (engine start-up).
void CreateBankList();
/// Frees every bank still allocated and the registry (engine shutdown).
void FreeBankList();

/// A new bank of size zero bytes (negative sizes give an empty bank); 0 when out of memory.
int CreateBank(int size);
/// Frees the bank and its slot.
void FreeBank(int bank);
/// The bank's size in bytes.
int GetBankSize(int bank);
/// Gives the bank a new size, keeping the bytes that fit and zeroing the rest.
void ResizeBank(int bank, int size);
/// Copies up to count bytes between banks or within one (overlap allowed), no more than
/// fits after either offset; an offset outside its bank copies nothing.
void CopyBank(int sourceBank, int sourceOffset, int destinationBank, int destinationOffset, int count);

/// The byte at offset, 0 to 255.
int PeekByte(int bank, int offset);
/// The 16-bit value at offset, 0 to 65535.
int PeekShort(int bank, int offset);
/// The signed 32-bit value at offset.
int32_t PeekInt(int bank, int offset);
/// The single-precision real at offset.
float PeekFloat(int bank, int offset);
/// Stores the low byte of value at offset.
void PokeByte(int bank, int offset, int value);
/// Stores the low 16 bits of value at offset.
void PokeShort(int bank, int offset, int value);
/// Stores the 32-bit value at offset.
void PokeInt(int bank, int offset, int32_t value);
/// Stores the single-precision real at offset.
void PokeFloat(int bank, int offset, float value);

/// Copies up to count bytes from outside memory into the bank at offset (no more than the
/// bank holds after offset).
void PokeMemory(int bank, int offset, const void* source, int count);
/// Copies up to count bytes from the bank at offset to outside memory (no more than the
/// bank holds after offset).
void PeekMemory(int bank, int offset, void* destination, int count);

/// The address of the bank's bytes, valid until it is resized or freed; null for no bank.
void* GetBankAddress(int bank);
