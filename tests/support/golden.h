#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kxtest {

// A picture as 32-bit ARGB pixels, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The rectangle (x, y, width, height) of the engine device's back buffer, read through
// the device's test hook; an empty picture when there is no device.
Picture BackBufferPicture(int x, int y, int width, int height);

// Reads a PNG (any bit depth or colour type libpng can expand) into ARGB; false on failure.
bool ReadPng(const std::string& path, Picture& out);
// Writes an 8-bit RGBA PNG; false on failure.
bool WritePng(const std::string& path, const Picture& picture);

// Compares `actual` with the PNG tests/data/<name>. Only red, green and blue take part
// unless compareAlpha is set: a back buffer in an X8 format has no meaningful alpha.
// With KX_UPDATE_GOLDENS=1 in the environment the PNG is written from `actual` instead
// (the test then passes; look at the new picture before committing it).
::testing::AssertionResult MatchesGolden(const Picture& actual, const std::string& name, bool compareAlpha = false);

}  // namespace kxtest
