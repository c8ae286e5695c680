#pragma once

#include "engine/text/kx_string.h"

// File operations by path, with no table slot involved. A path that does not exist with
// its exact letters is matched without regard to letter case.
int GetFileType(const String& path);                               // 0 missing, 1 file, 2 directory
int GetFileLength(const String& path);                             // 0 when it cannot be opened
bool CopyFileTo(const String& source, const String& destination);  // replaces the destination
void RemoveFile(const String& path);
bool MakeDir(const String& path);
bool RemoveDir(const String& path);  // an empty directory
bool ChangeDir(const String& path);
String GetCurrentDir();
// Starts the program at path in place of this one; returns (0) only when it cannot be started.
int RunFile(const String& path);
