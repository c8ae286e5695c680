#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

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

bool DeleteFile(const std::string& path);
bool MakeDirectory(const std::string& path);
bool RemoveDirectory(const std::string& path);   // empty directories only
bool ChangeDirectory(const std::string& path);
std::string CurrentDirectory();                  // "" when it cannot be found

} // namespace os
