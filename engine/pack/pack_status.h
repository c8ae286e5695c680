#pragma once

/// @file
/// Whether the pack could be read.

/// Whether OpenPack found a pack it could read, so that a program can refuse to go on
/// without its assets (OpenPack has said why on standard error).
bool IsPackMounted();
