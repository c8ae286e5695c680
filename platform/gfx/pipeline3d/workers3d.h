#pragma once
// Threads that share the rows of a 3D draw. The calling thread takes share 0 and waits for
// the others, so a draw is finished when it returns: state changes, locks, 2D draws, reads
// of the target and present never wait on 3D work still under way.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/gfx/device_impl.h"

namespace gfx {

// The rows one share of a draw rasterises: bands of kBandRows rows dealt round the shares
// in turn. Each share walks every primitive of the draw in order, so the pixels of its rows
// are drawn in the order a single thread draws them.
struct RowShare {
    static constexpr int kBandShift = 4;
    static constexpr int64_t kBandRows = int64_t(1) << kBandShift;
    int share = 0, shares = 1;

    bool All() const { return shares == 1; }
    bool Owns(int64_t y) const { return shares == 1 || (y >> kBandShift) % shares == share; }
    // The first row at or below y that the share owns.
    int64_t NextOwned(int64_t y) const {
        if (shares == 1) return y;
        int64_t band = y >> kBandShift;
        int64_t ahead = (share - band % shares + shares) % shares;
        return ahead == 0 ? y : (band + ahead) << kBandShift;
    }
};

constexpr int kMaxThreads3D = 64;

// Threads a 3D draw is shared among: KESTRIX_THREADS when it names a number from 1 on, the
// processors the process may run on otherwise. Read once; tests may override it.
int Threads3D();
// Draws of fewer primitives are drawn on the calling thread alone (tests may lower it).
uint32_t MinSharedPrimitives3D();

class Workers3D {
public:
    // threads - 1 worker threads; the caller of Share is the last one.
    explicit Workers3D(int threads);
    ~Workers3D();
    Workers3D(const Workers3D&) = delete;
    Workers3D& operator=(const Workers3D&) = delete;

    int Threads() const { return threads_; }

    // Runs job(unit) once for each unit from 0 to units - 1, on whichever threads claim
    // them first, the caller among them: a worker the system has not yet woken leaves its
    // part to the others instead of holding the draw up. Returns when all are done.
    template <class Job>
    void Share(int units, Job&& job) {
        Call call{[](void* j, int unit) { (*static_cast<Job*>(j))(unit); }, &job};
        ShareCall(units, call);
    }

private:
    struct Call {
        void (*fn)(void*, int);
        void* job;
    };
    void ShareCall(int units, const Call& call);
    void Work();
    // Claims and runs units of job `generation` while there are any.
    void RunUnits(uint32_t generation);

    int threads_;
    std::vector<std::thread> workers_;
    const Call* call_ = nullptr;
    std::atomic<int32_t> units_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<uint32_t> started_{0};  // the job's generation, bumped for each job
    // The job's generation (high half) and its next unclaimed unit (low half).
    std::atomic<uint64_t> ticket_{0};
    std::atomic<int32_t> done_{0};  // units of the job finished
};

namespace test {
// 3D draws on `threads` threads from the next draw on, those of at least `minPrimitives`
// primitives shared among them (0: as many as usual); threads 0: as Threads3D says.
void SetThreads3D(int threads, uint32_t minPrimitives = 0);
}  // namespace test

}  // namespace gfx
