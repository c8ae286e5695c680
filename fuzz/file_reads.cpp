// Hostile file contents read through the file table: every typed read, lines, strings,
// seeks and bank reads, in an order the input itself chooses.
#include <cstddef>
#include <cstdint>

#include "engine/kestrix.h"
#include "platform/os/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const String path((os::PrivateTempDir() + "fuzz.bin").c_str());
    int file = OpenFileWrite(path);
    if (file == 0) {
        return 0;
    }
    WriteBytes(data, file, 0, int(size));
    SeekFile(file, 0);
    int bank = CreateBank(16);
    char buffer[32];
    for (std::size_t i = 0; i < size && i < 256; ++i) {
        std::uint8_t op = data[i];
        switch (op % 10) {
        case 0: ReadByte(file); break;
        case 1: ReadShort(file); break;
        case 2: ReadInt(file); break;
        case 3: ReadFloat(file); break;
        case 4: ReadString(file); break;
        case 5: ReadLine(file); break;
        case 6: ReadBytes(buffer, file, op % 8, int(sizeof buffer) - op % 8); break;
        case 7: ReadBank(bank, file, op % 20, op); break;
        case 8: SeekFile(file, int(op) - 128); break;
        case 9: WriteByte(file, op); break;
        }
        GetBytesLeft(file);
        IsEndOfFile(file);
    }
    CrcBank(bank);
    FreeBank(bank);
    CloseFile(file);
    return 0;
}
