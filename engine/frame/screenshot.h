#pragma once
#include <cstdint>

#include "engine/text/kx_string.h"

/// @file
/// Numbered screenshots of the back buffer.

/// Saves the back buffer as stem + the first free number ("%04d") + extension in the current
/// directory, or in the folder the base name starts with. The extension is everything from
/// the first '.' of the file's name (".bmp" when there is none) and chooses the file format;
/// a file or directory of a name takes it. Saves nothing without a device or when the file
/// cannot be written.
void SaveScreenshot(const String& base);
/// The same, scaled to width by height through a render-target image.
void SaveScaledScreenshot(const String& base, uint32_t width, uint32_t height);
/// The name SaveScreenshot would use now.
String NextScreenshotName(const String& base);
