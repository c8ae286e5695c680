// The pack the build made beside the executables, mounted once for all tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/pack/resource_pack.h"

namespace assetgen_test {

ResourcePack& BuiltPack();
// A copy of the entry's decoded bytes; empty when the pack has no such entry.
std::vector<std::uint8_t> Entry(const std::string& name);

}  // namespace assetgen_test
