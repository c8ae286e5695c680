#pragma once

namespace peer {

// ENet's global start-up, done once for the process; false (reason kept) when it failed.
bool EnsureEnet();

}  // namespace peer
