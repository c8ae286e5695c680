#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A square grey map (height map or light map) read from a bitmap file: one byte per
// sample, the blue channel of each pixel, sample (x, z) at x + z * side with z = 0 the
// picture's bottom row (the first row a standard bottom-up bitmap stores).
// False, with `why` set, when the bytes are not a bitmap of exactly side x side pixels.
bool DecodeTerrainMap(const uint8_t* data, size_t size, uint32_t side, std::vector<uint8_t>& out, std::string* why);

// The same from a file (its name matched without regard to letter case).
bool ReadTerrainMap(const std::string& path, uint32_t side, std::vector<uint8_t>& out, std::string* why);
