#pragma once

#include "engine/text/kx_string.h"

/// @file
/// File operations by path, with no table slot involved. A path that does not exist with
/// its exact letters is matched without regard to letter case.

/// 0 when the path does not exist, 1 for a file, 2 for a directory.
int GetFileType(const String& path);
/// The file's length in bytes; 0 when it cannot be opened.
int GetFileLength(const String& path);
/// Copies the file, replacing the destination; false when it could not be done.
bool CopyFileTo(const String& source, const String& destination);
/// Deletes the file; nothing when it cannot be deleted.
void RemoveFile(const String& path);
/// Creates a directory; false when it could not be made.
bool MakeDir(const String& path);
/// Removes an empty directory; false when it could not be removed.
bool RemoveDir(const String& path);
/// Makes the directory the current one; false when it could not.
bool ChangeDir(const String& path);
/// The current directory.
String GetCurrentDir();
/// Starts the program at path in place of this one; returns (0) only when it cannot be started.
int RunFile(const String& path);
