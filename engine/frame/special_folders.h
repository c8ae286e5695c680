#pragma once

#include "engine/text/kx_string.h"

/// @file
/// Well-known folders by keyword.

/// Well-known folders by keyword (exact letter case): "tempdir" (the run's private temporary
/// directory, ending in '/'), "appdir" (the current directory), "systemdir" ("/usr/lib") and
/// "windowsdir" ("/usr"), with no trailing '/'. Anything else gives "".
String GetSpecialFolder(const String& keyword);
