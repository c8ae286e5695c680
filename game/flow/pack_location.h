#pragma once

#include "engine/kestrix.h"

// The game's asset pack.
extern const char* const kPackFileName;

// Where the pack is: the current directory first, then the folder of the program, so the
// game starts from any directory. "" when it is in neither.
String FindGamePack();

// The message for a missing pack, naming the file and the folders looked in.
String MissingPackMessage();
