#pragma once

#include "engine/text/kx_string.h"

/// @file
/// Where the running program lies.

/// The folder the running program was started from, ending in '/', where the files that
/// ship with it lie; "" when it cannot be found.
String GetProgramFolder();
