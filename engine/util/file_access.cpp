// Typed reads and writes on the file table's slots, with the table's own position count.
#include <climits>
#include <cstring>
#include <string>

#include "engine/util/bank_list.h"
#include "engine/util/file_slots.h"
#include "engine/util/file_table.h"
#include "platform/os/files.h"

namespace {

// C streams opened for update need a repositioning between reading and writing; doing it
// here keeps a read after a write (or the reverse) from working on stale buffers.
std::FILE* ForReading(FileSlot& slot) {
    // lastAccess is None after opening or SeekFile, so only a switch from the opposite direction
    // pays for the seek.
    if (slot.lastAccess == FileSlot::LastAccess::Write) {
        std::fseek(slot.stream, 0, SEEK_CUR);
    }
    slot.lastAccess = FileSlot::LastAccess::Read;
    return slot.stream;
}

std::FILE* ForWriting(FileSlot& slot) {
    if (slot.lastAccess == FileSlot::LastAccess::Read) {
        std::fseek(slot.stream, 0, SEEK_CUR);
    }
    slot.lastAccess = FileSlot::LastAccess::Write;
    return slot.stream;
}

// Reads up to `width` bytes (the rest stay 0) and counts what was read.
uint32_t ReadLittleEndian(int handle, int width) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot) {
        return 0;
    }
    // The zeroed array makes a short read near the end leave the missing high bytes 0. If only 01
    // 02 arrive for width 4, the value is 0x0201, which is 513.
    unsigned char bytes[4] = {};
    size_t got = std::fread(bytes, 1, size_t(width), ForReading(*slot));
    AdvancePosition(*slot, int64_t(got));
    uint32_t v = 0;
    // Assembly runs from the last byte down, so bytes[0] lands in the low 8 bits.
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | bytes[i];
    }
    return v;
}

void WriteLittleEndian(int handle, uint32_t value, int width) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot) {
        return;
    }
    unsigned char bytes[4];
    // Byte i is value >> 8*i, low byte first, so 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < width; ++i) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    }
    size_t put = std::fwrite(bytes, 1, size_t(width), ForWriting(*slot));
    AdvancePosition(*slot, int64_t(put));
}

// The bank's bytes from offset, at most count of them; nullptr when there are none.
uint8_t* BankRange(int bank, int offset, int& count) {
    int size = GetBankSize(bank);
    auto* data = static_cast<uint8_t*>(GetBankAddress(bank));
    // An offset equal to the size is refused. The count is shortened in the caller's variable, so
    // ReadBank and WriteBank pass on the clipped count: size 10, offset 6, count 100 becomes 4.
    if (!data || offset < 0 || offset >= size || count <= 0) {
        return nullptr;
    }
    if (count > size - offset) {
        count = size - offset;
    }
    return data + offset;
}

}  // namespace

int ReadByte(int handle) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot) {
        return 0;
    }
    int c = std::fgetc(ForReading(*slot));
    AdvancePosition(*slot, 1);  // counted even past the end
    // Past the end, fgetc gives EOF, reported as 0 like a real zero byte. Because the position
    // still advances, IsEndOfFile can tell the two apart.
    return c == EOF ? 0 : c;
}

// The value is zero-extended, so bytes FF FF give 65535, not -1.
int ReadShort(int handle) { return int(ReadLittleEndian(handle, 2)); }

int32_t ReadInt(int handle) { return int32_t(ReadLittleEndian(handle, 4)); }

float ReadFloat(int handle) {
    uint32_t bits = ReadLittleEndian(handle, 4);
    float v;
    // The four bytes are read as an integer and their bit pattern is copied into the float, the
    // reverse of WriteFloat.
    std::memcpy(&v, &bits, 4);
    return v;
}

String ReadString(int handle) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot) {
        return String();
    }
    std::FILE* f = ForReading(*slot);
    std::string text;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != 0) {
        text += char(c);
    }
    // The +1 counts the zero terminator, which ReadString consumes but does not keep.
    AdvancePosition(*slot, int64_t(text.size()) + 1);
    return String(text.c_str());
}

String ReadLine(int handle) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot) {
        return String();
    }
    std::FILE* f = ForReading(*slot);
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != 13 && c != 10) {
        line += char(c);
    }
    int64_t ending = 1;  // counted at the end of the file too
    // After a CR, a following LF belongs to the same ending; any other byte is pushed back for the
    // next read. So "a\r\nb" gives "a" and then "b", and a lone CR also ends a line.
    if (c == 13) {
        int after = std::fgetc(f);
        if (after == 10) {
            ending = 2;
        } else if (after != EOF) {
            std::ungetc(after, f);
        }
    }
    AdvancePosition(*slot, int64_t(line.size()) + ending);
    return String(line.c_str());
}

int ReadBytes(void* memory, int handle, int offset, int count) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot || !memory || offset < 0 || count <= 0) {
        return 0;
    }
    // offset moves within memory, not within the file, which is read from its current position.
    size_t got = std::fread(static_cast<char*>(memory) + offset, 1, size_t(count), ForReading(*slot));
    AdvancePosition(*slot, int64_t(got));
    return int(got);
}

int ReadBank(int bank, int handle, int offset, int count) {
    uint8_t* data = BankRange(bank, offset, count);
    // BankRange has already clipped count to the bank, so the read cannot write past the bank's
    // end.
    return data ? ReadBytes(data, handle, 0, count) : 0;
}

void WriteByte(int handle, int value) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot) {
        return;
    }
    std::fputc(value & 0xFF, ForWriting(*slot));
    AdvancePosition(*slot, 1);
}

void WriteShort(int handle, int value) { WriteLittleEndian(handle, uint32_t(value), 2); }

void WriteInt(int handle, int32_t value) { WriteLittleEndian(handle, uint32_t(value), 4); }

void WriteFloat(int handle, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteLittleEndian(handle, bits, 4);
}

namespace {
// The text is written by its Length and then the ending. The position counts the text bytes
// actually written plus the whole ending, even if that write fell short.
void WriteTextThen(int handle, const String& text, const char* ending, int endingLength) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot) {
        return;
    }
    std::FILE* f = ForWriting(*slot);
    size_t put = std::fwrite(text.Text(), 1, size_t(text.Length()), f);
    std::fwrite(ending, 1, size_t(endingLength), f);
    AdvancePosition(*slot, int64_t(put) + endingLength);  // the ending counts regardless
}
}  // namespace

// The literal with length 1 writes one zero byte, the terminator that ReadString stops at;
// WriteLine's CR LF is read by ReadLine as a single ending.
void WriteString(int handle, const String& text) { WriteTextThen(handle, text, "\0", 1); }

void WriteLine(int handle, const String& text) { WriteTextThen(handle, text, "\r\n", 2); }

int WriteBytes(const void* memory, int handle, int offset, int count) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot || !memory || offset < 0 || count <= 0) {
        return 0;
    }
    size_t put = std::fwrite(static_cast<const char*>(memory) + offset, 1, size_t(count), ForWriting(*slot));
    AdvancePosition(*slot, int64_t(put));
    return int(put);
}

int WriteBank(int bank, int handle, int offset, int count) {
    uint8_t* data = BankRange(bank, offset, count);
    return data ? WriteBytes(data, handle, 0, count) : 0;
}

int GetFilePos(int handle) {
    // FindFileSlot also accepts a closed temporary file, whose position CloseFile reset to 0.
    FileSlot* slot = FindFileSlot(handle);
    return slot ? slot->position : 0;
}

int SeekFile(int handle, int position) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot) {
        return 0;
    }
    os::StreamSeek(slot->stream, position);  // a negative position fails and stays put
    slot->lastAccess = FileSlot::LastAccess::None;
    // The position is read back from the stream instead of taken from the argument, then held to
    // 0..INT32_MAX.
    int64_t reached = os::StreamTell(slot->stream);
    slot->position = reached < 0 ? 0 : (reached > INT32_MAX ? INT32_MAX : int32_t(reached));
    return slot->position;
}

int GetOpenFileSize(int handle) {
    FileSlot* slot = FindFileSlot(handle);
    return slot ? slot->size : 0;
}

bool IsEndOfFile(int handle) {
    // A handle that is not a file has nothing more to read: loops reading "until the end"
    // stop instead of spinning.
    FileSlot* slot = FindFileSlot(handle);
    return !slot || slot->position >= slot->size;
}

int GetBytesLeft(int handle) {
    FileSlot* slot = FindFileSlot(handle);
    // This can be negative once reads have counted past the end: size 10 with position 12 gives
    // -2.
    return slot ? int(int64_t(slot->size) - slot->position) : 0;
}
