#pragma once

namespace os {

// Large blocks come from mappings of their own, so freeing them gives the memory back at
// once. glibc's default raises that threshold to the largest block freed so far and keeps
// up to twice as much free in the heap: after one 2-4 MB picture or pack entry was loaded
// and freed, megabytes would stay resident for the rest of the run. Blocks under the fixed
// threshold (per-frame scratch) still come from the heap. Process-wide; call at start-up.
void ReturnLargeBlocksToTheSystem();

}  // namespace os
