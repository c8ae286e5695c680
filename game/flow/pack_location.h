#pragma once

#include "engine/kestrix.h"

// The game's asset pack.
extern const char* const kPackFileName;

// Where an installed game's pack is: share/zelvorin/ of the prefix the program's folder
// (bin/ or games/) is in. "" when the program's folder is unknown.
String InstalledPackPath();

// Whether the program runs from an install prefix: its pack is where the install puts it.
bool IsInstalledGame();

// Where the pack is: the current directory first, then the folder of the program, then the
// install prefix's data folder, so the game starts from any directory. "" when it is in
// none of them.
String FindGamePack();

// The message for a missing pack, naming the file and the folders looked in.
String MissingPackMessage();
