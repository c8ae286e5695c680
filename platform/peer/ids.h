#pragma once
#include <array>
#include <cstdint>

// What names a player, a program and a session, shared by sessions and discovery.
namespace peer {

using PlayerId = uint32_t;  // 0 is no player
using AppId = std::array<uint8_t, 16>;
using InstanceId = std::array<uint8_t, 16>;

}  // namespace peer
