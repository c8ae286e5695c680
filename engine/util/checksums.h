#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// CRC-32 as in zlib and PNG (reflected 0xEDB88320, initial and final complement).

/// CRC-32 of the text's bytes (without the terminator).
uint32_t CrcString(const String& text);
/// CRC-32 of all the bank's bytes; that of no bytes (0) for no bank.
uint32_t CrcBank(int bank);
/// CRC-32 of the bank's first count bytes, at most the bank's size.
uint32_t CrcBankPart(int bank, int count);
/// CRC-32 of the file's bytes; 0 when the file cannot be opened.
uint32_t CrcFile(const String& path);
