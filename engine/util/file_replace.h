#pragma once

#include "engine/text/kx_string.h"

/// @file
/// Replacing a file so that a crash never leaves half of it.

/// Puts the finished file `source` in the place of `destination` at once, its data forced
/// to disk first: after a crash the destination is either the old file or the whole new
/// one. Write `source` beside the destination (one file system). A write-protected
/// destination is not replaced. False when it could not be done (the reason kept for error
/// texts); the source is then left for the caller to remove.
bool ReplaceFile(const String& source, const String& destination);
