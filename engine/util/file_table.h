#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

// The file table: 256 slots of open files and directories, addressed by handles 1..256.
// Handles of 0, above 256 or of empty slots are not file slots: operations on them do
// nothing and return 0, 0.0 or "". Each slot counts its own position: every read and write
// advances it by the bytes transferred (see each operation), whatever the stream did.

void CreateFileTable();  // 256 empty slots
void FreeFileTable();    // in slot order: temporary files closed and deleted, files closed, searches ended;
                         // then the engine's temporary directory is removed with all in it

// Opening and closing; each open returns a handle, or 0.
int OpenFileUpdate(const String& path);  // existing file, read and write
int OpenFileRead(const String& path);    // existing file, read only
int OpenFileWrite(const String& path);   // created or truncated, read and write
int OpenTempFile(const String& name);    // "name" in the temporary directory, deleted at shutdown
int CreateTempFile();                    // a new unique "KSX" file there, deleted at shutdown
void CloseFile(int handle);              // a temporary file stays registered until shutdown
int OpenDir(const String& path);
void CloseDir(int handle);
String NextFile(int handle);  // "." and ".." first, then the rest; "" after the last
String GetFileName(int handle);

// Reading.
int ReadByte(int handle);     // 0..255; past the end 0, and position still moves 1
int ReadShort(int handle);    // 0..65535, little-endian
int32_t ReadInt(int handle);  // little-endian
float ReadFloat(int handle);
String ReadString(int handle);                                   // up to a 0 byte or the end; position += length + 1
String ReadLine(int handle);                                     // up to CR, LF, CR LF or the end
int ReadBytes(void* memory, int handle, int offset, int count);  // bytes read
int ReadBank(int bank, int handle, int offset, int count);       // bytes read

// Writing.
void WriteByte(int handle, int value);
void WriteShort(int handle, int value);
void WriteInt(int handle, int32_t value);
void WriteFloat(int handle, float value);
void WriteString(int handle, const String& text);                       // the text and a 0 byte
void WriteLine(int handle, const String& text);                         // the text, CR and LF
int WriteBytes(const void* memory, int handle, int offset, int count);  // bytes written
int WriteBank(int bank, int handle, int offset, int count);             // bytes written

// Position and size.
int GetFilePos(int handle);
int SeekFile(int handle, int position);  // the position reached
int GetOpenFileSize(int handle);         // the length when the file was opened
bool IsEndOfFile(int handle);            // position not below that length; true for non-file handles
int GetBytesLeft(int handle);
