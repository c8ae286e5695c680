#include "platform/os/heap_policy.h"

#include <malloc.h>

namespace os {

namespace {
// Above any per-frame scratch of the engine, below its one-off loads (an 800x600 picture
// decodes to 1.9 MB).
constexpr int kLargeBlockBytes = 1024 * 1024;
}  // namespace

void ReturnLargeBlocksToTheSystem() {
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
}

}  // namespace os
