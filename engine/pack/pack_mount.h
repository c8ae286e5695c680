#pragma once
#include "engine/text/kx_string.h"

/// @file
/// Mounting the one resource pack every asset loader reads from.

/// Makes fileName the current pack unless there already is one (even an unmounted one).
/// A file that cannot be mounted leaves an unmounted current pack, and one line naming the
/// file and the reason goes to standard error.
void OpenPack(const String& fileName);

/// Frees every entry of the current pack and the pack itself.
void ClosePack();
