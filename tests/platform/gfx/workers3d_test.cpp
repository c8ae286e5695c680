// 3D draws shared among threads by bands of rows: every row belongs to exactly one share,
// pixels are drawn in the order of the primitives and of the draws whatever the number of
// threads, and the worker threads exist only between the first shared draw and the end of
// the device.

#include <dirent.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/pipeline3d/workers3d.h"
#include "tests/platform/gfx/fixture3d.h"

namespace gfxtest {
namespace {

TEST(RowShare, EveryRowHasOneOwnerAndTheNextOwnedRowIsTheFirst) {
    for (int shares : kThreadCounts) {
        for (int64_t y = 0; y < 300; ++y) {
            int owners = 0;
            for (int share = 0; share < shares; ++share) owners += gfx::RowShare{share, shares}.Owns(y);
            EXPECT_EQ(owners, 1) << "row " << y << " of " << shares << " shares";
        }
        for (int share = 0; share < shares; ++share) {
            const gfx::RowShare rows{share, shares};
            for (int64_t y = 0; y < 300; ++y) {
                int64_t next = rows.NextOwned(y);
                ASSERT_GE(next, y);
                EXPECT_TRUE(rows.Owns(next)) << "share " << share << "/" << shares << " from row " << y;
                for (int64_t between = y; between < next; ++between) EXPECT_FALSE(rows.Owns(between));
            }
        }
    }
}

// Threads of this process, from /proc.
int ThreadsNow() {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    int n = 0;
    while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

class SharedDrawTest : public Device3DTest {
protected:
    void SetUp() override {
        Device3DTest::SetUp();
        device->SetRenderState(gfx::kRsZEnable, 0);  // the order alone decides
    }

    struct Box {
        int x0, y0, x1, y1;  // pixels x0 .. x1 - 1, y0 .. y1 - 1
        uint32_t colour;
    };

    // Each box as two triangles whose edges lie clear of pixel centres.
    static std::vector<gfx::ColourVertex3D> Triangles(const std::vector<Box>& boxes) {
        std::vector<gfx::ColourVertex3D> v;
        for (const Box& b : boxes) {
            float l = ClipX(b.x0 - 0.3f), r = ClipX(b.x1 - 0.7f), t = ClipY(b.y0 - 0.3f), bottom = ClipY(b.y1 - 0.7f);
            for (auto [x, y] : {std::pair{l, t}, {r, t}, {l, bottom}, {l, bottom}, {r, t}, {r, bottom}})
                v.push_back(CV(x, y, 0.5f, b.colour));
        }
        return v;
    }

    // Boxes that all cross the band edges at rows 16 and 32 and overlap each other, the
    // later over the earlier.
    static std::vector<Box> Boxes(uint32_t tint) {
        std::vector<Box> boxes;
        for (int i = 0; i < 12; ++i)
            boxes.push_back({(i * 7) % 40, 4 + (i * 5) % 11, (i * 7) % 40 + 20, 34 + (i * 3) % 13,
                             0xFF000000u | tint | uint32_t(i * 20 + 15)});
        return boxes;
    }

    static void Paint(std::vector<uint32_t>& p, const std::vector<Box>& boxes) {
        for (const Box& b : boxes)
            for (int y = std::max(b.y0, 0); y < std::min<int>(b.y1, kH); ++y)
                for (int x = std::max(b.x0, 0); x < std::min<int>(b.x1, kW); ++x) p[size_t(y) * kW + x] = b.colour;
    }
};

TEST_F(SharedDrawTest, OverlapsAcrossBandEdgesKeepTheOrderOfPrimitivesAndDraws) {
    const std::vector<Box> first = Boxes(0x00200000u), second = Boxes(0x00004000u);
    std::vector<Box> shifted = second;
    for (Box& b : shifted) b.x0 += 9, b.x1 += 9, b.y0 -= 3;
    std::vector<uint32_t> expected(kW * kH, 0xFF000000u);
    Paint(expected, first);
    Paint(expected, shifted);
    for (int threads : kThreadCounts) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        gfx::test::SetThreads3D(threads, 1);
        Clear();
        auto a = Triangles(first), b = Triangles(shifted);
        ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(a.size() / 3), a), gfx::kOk);
        ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(b.size() / 3), b), gfx::kOk);
        EXPECT_EQ(Pixels(), expected);
    }
}

TEST_F(SharedDrawTest, EdgesAndPointsAreTheSameAtEveryThreadCount) {
    auto v = Triangles(Boxes(0x00300000u));
    // Tilted so that edges cross rows at slants.
    for (size_t i = 0; i < v.size(); ++i) v[i].x += 0.02f * float(i % 5) - 0.3f * v[i].y;
    for (uint32_t fill : {gfx::kFillWireframe, gfx::kFillPoint}) {
        device->SetRenderState(gfx::kRsFillMode, fill);
        std::vector<uint32_t> single;
        for (int threads : kThreadCounts) {
            SCOPED_TRACE("fill " + std::to_string(fill) + ", " + std::to_string(threads) + " threads");
            gfx::test::SetThreads3D(threads, 1);
            Clear();
            ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(v.size() / 3), v), gfx::kOk);
            if (threads == 1) {
                single = Pixels();
                EXPECT_GT(Drawn(single), fill == gfx::kFillPoint ? 20 : 200);
            } else {
                EXPECT_EQ(Pixels(), single);
            }
        }
    }
}

TEST_F(SharedDrawTest, WorkersComeWithTheFirstSharedDrawAndGoWithTheDevice) {
    const int before = ThreadsNow();
    ASSERT_GT(before, 0);
    gfx::test::SetThreads3D(3, 16);
    // Clears, 2D draws, a 3D draw too small to share and a present start no thread.
    Clear(0xFF102030u);
    device->SetFVF(gfx::kFvfTLVertex);
    ASSERT_EQ(Quad(2, 2, 30, 30, 0xFFFFFFFFu), gfx::kOk);
    device->SetFVF(gfx::kFvfColourVertex);
    auto one = Triangles({{4, 4, 20, 20, 0xFF00FF00u}});
    ASSERT_EQ(Draw3D(gfx::kTriangleList, 2, one), gfx::kOk);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ThreadsNow(), before);
    // One thread alone needs no worker.
    gfx::test::SetThreads3D(1, 16);
    auto many = Triangles(Boxes(0));
    ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(many.size() / 3), many), gfx::kOk);
    EXPECT_EQ(ThreadsNow(), before);
    // Three threads: the caller and two workers, which stay for the draws after.
    gfx::test::SetThreads3D(3, 16);
    ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(many.size() / 3), many), gfx::kOk);
    EXPECT_EQ(ThreadsNow(), before + 2);
    ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(many.size() / 3), many), gfx::kOk);
    EXPECT_EQ(ThreadsNow(), before + 2);
    // Another count replaces them.
    gfx::test::SetThreads3D(2, 16);
    ASSERT_EQ(Draw3D(gfx::kTriangleList, uint32_t(many.size() / 3), many), gfx::kOk);
    EXPECT_EQ(ThreadsNow(), before + 1);
    gfx::SafeRelease(device);
    EXPECT_EQ(ThreadsNow(), before);
}

// A sleeping worker is kept off the processor of the thread that wakes it, and may run
// anywhere again once it lets go.
TEST(WakePlacement, KeepsASleeperOffTheWakersProcessorUntilItLetsGo) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    std::vector<int> all;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &mine)) all.push_back(c);
    const gfx::WakePlacement placement;
    ASSERT_EQ(placement.Processors(), int(all.size()));

    std::mutex mutex;
    std::condition_variable changed;
    int step = 0;
    auto waitFor = [&](int s) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return step >= s; });
    };
    auto advance = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++step;
        changed.notify_all();
    };
    std::thread sleeper([&] {
        waitFor(1);
        placement.Release();
        advance();
    });
    // The waker stays on one processor while it looks, so that "its processor" holds still.
    const int here = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(here, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const bool kept = placement.KeepOffCaller(sleeper);
    std::vector<int> elsewhere = all;
    elsewhere.erase(std::remove(elsewhere.begin(), elsewhere.end(), here), elsewhere.end());
    if (all.size() < 2) {
        EXPECT_FALSE(kept) << "a single processor leaves nowhere else to go";
        EXPECT_EQ(gfx::test::ProcessorsOf(sleeper), all);
    } else {
        EXPECT_TRUE(kept);
        EXPECT_EQ(gfx::test::ProcessorsOf(sleeper), elsewhere);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof mine, &mine), 0);
    advance();
    waitFor(2);
    EXPECT_EQ(gfx::test::ProcessorsOf(sleeper), all);
    sleeper.join();
}

}  // namespace
}  // namespace gfxtest
