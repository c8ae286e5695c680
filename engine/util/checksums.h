#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

// CRC-32 as in zlib and PNG (reflected 0xEDB88320, initial and final complement).
uint32_t CrcString(const String& text);
uint32_t CrcBank(int bank);
uint32_t CrcBankPart(int bank, int count);  // the first count bytes, at most the bank's size
uint32_t CrcFile(const String& path);       // 0 when the file cannot be opened
