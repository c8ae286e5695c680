#pragma once

// Test hook (not part of the engine's public API): called with the name of each start-up
// and shutdown step as it runs, so a test can see their order.
namespace test {

using StartupObserver = void (*)(const char* step);
void SetStartupObserver(StartupObserver observer);

}  // namespace test
