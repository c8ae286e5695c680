#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace os {

// Names are matched the way the game expects from its original system: when a path does
// not exist with its exact letters, each component is looked up in its directory without
// regard to ASCII letter case ("hiscores.dat" finds "HISCORES.DAT").

// The existing path that `path` names (itself when it exists as written), or "" when
// nothing matches.
std::string FindExistingPath(const std::string& path);

// The path to create `path` at: the existing entry it names ignoring case, else its
// directory (found ignoring case) joined with the last component as written.
std::string PathForCreate(const std::string& path);

// fopen with the case fallback: modes starting with 'r' open an existing file, others
// create at PathForCreate. Directories are never opened as files. The descriptor is not
// inherited by programs started later. nullptr on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);

enum class PathType { None = 0, File = 1, Directory = 2 };
PathType GetPathType(const std::string& path);

// Copies a file, replacing an existing destination only once the copy is complete, so a
// failed copy leaves the destination as it was. The copy gets the source's permissions.
bool CopyFileReplacing(const std::string& source, const std::string& destination);

// The whole file (found as OpenFile finds it) as bytes; false when it cannot be opened or
// read, or holds more than maxBytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes,
                   size_t maxBytes = std::numeric_limits<size_t>::max());

// Stream positions and lengths in 64 bits whatever `long` is. Tell gives -1 and Seek false
// when the stream cannot say or move (it then stays where it was); Length leaves the
// position where it was and gives -1 when the length is unknown.
int64_t StreamTell(std::FILE* stream);
bool StreamSeek(std::FILE* stream, int64_t position);
int64_t StreamLength(std::FILE* stream);
// Reads exactly length bytes at offset without moving the stream's position: one system
// call for most reads. False when they are not all there.
bool ReadAt(std::FILE* stream, uint64_t offset, void* destination, size_t length);

bool DeleteFile(const std::string& path);
bool MakeDirectory(const std::string& path);
bool RemoveDirectory(const std::string& path);  // empty directories only
bool ChangeDirectory(const std::string& path);
std::string CurrentDirectory();  // "" when it cannot be found

}  // namespace os
