#pragma once
#include <enet/enet.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

// The test network of one session socket (see test::SetLinkConditions): what ENet reads is
// dropped by chance or held for the delay. ENet only handles a datagram it has just read
// itself, so a held one goes back by a tick the socket sends to itself: ENet reads the tick,
// and the intercept puts the due datagram in its place.
namespace peer {

class ConditionedLink {
public:
    using Clock = std::chrono::steady_clock;

    ConditionedLink();

    // For the datagram ENet has just read: true when it is dropped or held for later.
    bool Hold(ENetHost* host);
    // True when the datagram ENet has just read is this socket's own tick.
    bool IsTick(const ENetHost* host) const;
    // Puts the due held datagram in the place of the tick ENet has just read; false when
    // none is due, and the tick is to be swallowed.
    bool Release(ENetHost* host);
    // Sends a tick for every held datagram that has come due and has no tick on its way.
    void SendTicks(ENetHost* host);
    // Milliseconds until the next held datagram is due, at most `longest`.
    int WaitMs(int longest) const;

private:
    struct Held {
        Clock::time_point due;
        ENetAddress from{};
        std::vector<uint8_t> bytes;
    };
    std::deque<Held> held_;
    size_t ticksOut_ = 0;
    Clock::time_point lastTick_;
    uint64_t nonce_ = 0;
    uint32_t generation_ = 0;
    std::mt19937 random_;
};

}  // namespace peer
