/*
 * Starts ENet at most once per process through call_once and registers its shutdown at exit; a
 * failed start is reported again on every later call.
 */
#include "platform/peer/enet_library.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

#include "platform/os/last_error.h"

namespace peer {

bool EnsureEnet() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = enet_initialize() == 0;
        if (ready) std::atexit(enet_deinitialize);
    });
    if (!ready) os::SetLastError("ENet could not start");
    return ready;
}

}  // namespace peer
