#include "engine/util/checksums.h"

#include <zlib.h>
#include <algorithm>
#include <cstring>

#include "engine/util/bank_list.h"
#include "engine/util/file_table.h"

uint32_t CrcString(const String& text) {
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(text.Text()), uInt(text.Length())));
}

uint32_t CrcBank(int bank) { return CrcBankPart(bank, GetBankSize(bank)); }

uint32_t CrcBankPart(int bank, int count) {
    const void* data = GetBankAddress(bank);
    count = std::clamp(count, 0, GetBankSize(bank));
    if (!data || count == 0) {
        return 0;
    }
    return uint32_t(crc32(0L, static_cast<const Bytef*>(data), uInt(count)));
}

uint32_t CrcFile(const String& path) {
    int handle = OpenFileRead(path);
    if (handle == 0) {
        return 0;
    }
    // The file's length at opening decides how many bytes count; bytes that can no longer
    // be read (the file shrank) count as 0, as reading them one at a time would give.
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char buffer[65536];
    for (int left = GetOpenFileSize(handle); left > 0;) {
        int chunk = std::min<int>(left, int(sizeof buffer));
        int got = ReadBytes(buffer, handle, 0, chunk);
        std::memset(buffer + got, 0, size_t(chunk - got));
        crc = crc32(crc, buffer, uInt(chunk));
        left -= chunk;
    }
    CloseFile(handle);
    return uint32_t(crc);
}
