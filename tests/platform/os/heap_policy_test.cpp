#include "platform/os/heap_policy.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

namespace {

// A large block freed once no longer moves later large blocks into the heap, where their
// memory would stay after they are freed.
TEST(HeapPolicy, LargeBlocksAreMappedAndGiveTheirMemoryBack) {
    os::ReturnLargeBlocksToTheSystem();
    constexpr size_t kMiB = 1024 * 1024;
    std::free(std::malloc(4 * kMiB));  // glibc's own rule would now keep 2 MiB blocks in the heap
    size_t before = mallinfo2().hblkhd;
    void* block = std::malloc(2 * kMiB);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(mallinfo2().hblkhd, before + 2 * kMiB);
    std::free(block);
    EXPECT_EQ(mallinfo2().hblkhd, before);
}

}  // namespace
