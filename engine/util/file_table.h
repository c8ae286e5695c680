#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// The file table: 256 slots of open files and directories, addressed by handles 1..256.
/// Handles of 0, above 256 or of empty slots are not file slots: operations on them do
/// nothing and return 0, 0.0 or "". Each slot counts its own position: every read and write
/// advances it by the bytes transferred (see each operation), whatever the stream did.
/// Numbers are read and written little-endian.

/// Makes the table of 256 empty slots (engine start-up).
void CreateFileTable();
/// In slot order: closes and deletes temporary files, closes files, ends searches; then
/// removes the engine's temporary directory with all in it (engine shutdown).
void FreeFileTable();

/// Opens an existing file for reading and writing; 0 on failure.
int OpenFileUpdate(const String& path);
/// Opens an existing file for reading only; 0 on failure.
int OpenFileRead(const String& path);
/// Creates or truncates a file for reading and writing; 0 on failure.
int OpenFileWrite(const String& path);
/// Opens "name" in the temporary directory, created or truncated, deleted at shutdown; 0 on failure.
int OpenTempFile(const String& name);
/// Opens a new unique "KSX" file in the temporary directory, deleted at shutdown; 0 on failure.
int CreateTempFile();
/// Closes the file; a temporary file stays registered until shutdown.
void CloseFile(int handle);
/// Starts listing a directory; 0 when the path is no directory.
int OpenDir(const String& path);
/// Ends the listing and frees its slot.
void CloseDir(int handle);
/// The next name of the listing: "." and ".." first, then the rest; "" after the last.
String NextFile(int handle);
/// The name the slot was opened with.
String GetFileName(int handle);

/// Reads one byte, 0..255; past the end 0, and the position still moves 1.
int ReadByte(int handle);
/// Reads a 16-bit value, 0..65535.
int ReadShort(int handle);
/// Reads a signed 32-bit value.
int32_t ReadInt(int handle);
/// Reads a single-precision real.
float ReadFloat(int handle);
/// Reads up to a 0 byte or the end, without the 0; the position moves by length + 1.
String ReadString(int handle);
/// Reads up to CR, LF, CR LF or the end, without the line end.
String ReadLine(int handle);
/// Reads up to count bytes to memory + offset; returns the bytes read.
int ReadBytes(void* memory, int handle, int offset, int count);
/// Reads up to count bytes into the bank at offset (no more than it holds); returns the bytes read.
int ReadBank(int bank, int handle, int offset, int count);

/// Writes the low byte of value.
void WriteByte(int handle, int value);
/// Writes the low 16 bits of value.
void WriteShort(int handle, int value);
/// Writes a 32-bit value.
void WriteInt(int handle, int32_t value);
/// Writes a single-precision real.
void WriteFloat(int handle, float value);
/// Writes the text and a 0 byte.
void WriteString(int handle, const String& text);
/// Writes the text, CR and LF.
void WriteLine(int handle, const String& text);
/// Writes count bytes from memory + offset; returns the bytes written.
int WriteBytes(const void* memory, int handle, int offset, int count);
/// Writes up to count bytes from the bank at offset (no more than it holds); returns the bytes written.
int WriteBank(int bank, int handle, int offset, int count);

/// The slot's position in bytes from the start.
int GetFilePos(int handle);
/// Moves to that byte from the start; returns the position reached.
int SeekFile(int handle, int position);
/// The file's length when it was opened.
int GetOpenFileSize(int handle);
/// Whether the position is not below that length; true for non-file handles.
bool IsEndOfFile(int handle);
/// Bytes from the position to that length; 0 for non-file handles.
int GetBytesLeft(int handle);
