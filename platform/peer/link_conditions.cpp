/*
 * Simulates loss and delay on session sockets. The settings live in process-wide atomics, and each
 * link reseeds its generator when the generation counter shows a change. Hold drops or queues the
 * datagram ENet has just read, and SendTicks sends the socket one tick to itself for each due
 * datagram. When ENet reads a tick, IsTick recognises it by the link's nonce and Release puts the
 * oldest held datagram in its place. WaitMs shortens the service wait so that ticks go out on
 * time.
 */
#include "platform/peer/link_conditions.h"

#include <atomic>
#include <cstring>

#include "platform/peer/session.h"

namespace peer {

namespace {

constexpr char kTickMagic[4] = {'K', 'X', 'T', 'K'};
constexpr size_t kTickSize = 4 + 8;
// A tick that never came back (the socket's own queue overflowed) is not waited for.
constexpr auto kTickLost = std::chrono::milliseconds(200);

std::atomic<uint32_t> gLossPercent{0};
std::atomic<uint32_t> gDelayMs{0};
std::atomic<uint32_t> gSeed{1};
std::atomic<uint32_t> gGeneration{0};

std::atomic<uint64_t> gNextNonce{0x6b78'7469'636b'0000u};

}  // namespace

void test::SetLinkConditions(const LinkConditions& conditions) {
    // A loss above 100 is clamped to 100, which drops every datagram.
    gLossPercent = conditions.lossPercent > 100 ? 100 : conditions.lossPercent;
    gDelayMs = conditions.delayMs;
    gSeed = conditions.seed;
    // Bumped last, so a link that sees the new generation also reads the new seed.
    ++gGeneration;
}

// Each link draws its own nonce, so only a tick carrying this link's own value is taken for one.
ConditionedLink::ConditionedLink() : nonce_(++gNextNonce) {}

bool ConditionedLink::Hold(ENetHost* host) {
    const uint32_t loss = gLossPercent, delay = gDelayMs;
    // With the conditions off and nothing queued, datagrams pass untouched. A queue left over
    // after the conditions are turned off is still drained in order.
    if (loss == 0 && delay == 0 && held_.empty()) return false;
    if (generation_ != gGeneration) {
        generation_ = gGeneration;
        // The seed is XORed with the port, so two sockets of one process draw different sequences.
        random_.seed(gSeed ^ host->address.port);
    }
    // With a loss of 30, a datagram is dropped when the draw mod 100 falls in 0..29.
    if (loss > 0 && random_() % 100 < loss) return true;
    if (delay == 0 && held_.empty()) return false;
    // Held even without a delay while others wait, so that nothing overtakes them.
    Held held;
    held.due = Clock::now() + std::chrono::milliseconds(delay);
    held.from = host->receivedAddress;
    held.bytes.assign(host->receivedData, host->receivedData + host->receivedDataLength);
    held_.push_back(std::move(held));
    return true;
}

bool ConditionedLink::IsTick(const ENetHost* host) const {
    return host->receivedDataLength == kTickSize && std::memcmp(host->receivedData, kTickMagic, 4) == 0 &&
           std::memcmp(host->receivedData + 4, &nonce_, 8) == 0;
}

bool ConditionedLink::Release(ENetHost* host) {
    // Each tick read means one fewer on its way, even when nothing is due to replace it.
    if (ticksOut_ > 0) --ticksOut_;
    if (held_.empty() || held_.front().due > Clock::now()) return false;
    Held& held = held_.front();
    // The bytes came from one read into this very buffer, so they fit it.
    std::memcpy(host->packetData[0], held.bytes.data(), held.bytes.size());
    host->receivedData = host->packetData[0];
    host->receivedDataLength = held.bytes.size();
    host->receivedAddress = held.from;
    held_.pop_front();
    return true;
}

void ConditionedLink::SendTicks(ENetHost* host) {
    auto now = Clock::now();
    // After 200 ms without the expected ticks coming back, they are taken as lost, so new ones may
    // be sent.
    if (ticksOut_ > 0 && now - lastTick_ > kTickLost) ticksOut_ = 0;
    size_t due = 0;
    for (const Held& held : held_) {
        if (held.due > now) break;
        ++due;
    }
    // With 3 datagrams due and 1 tick already out, two more ticks are sent.
    if (due <= ticksOut_) return;
    ENetAddress self{};
    enet_address_set_host_ip(&self, "127.0.0.1");
    self.port = host->address.port;
    uint8_t tick[kTickSize];
    std::memcpy(tick, kTickMagic, 4);
    std::memcpy(tick + 4, &nonce_, 8);
    for (; ticksOut_ < due; ++ticksOut_) {
        ENetBuffer buffer{tick, sizeof tick};
        if (enet_socket_send(host->socket, &self, &buffer, 1) <= 0) break;
    }
    lastTick_ = now;
}

int ConditionedLink::WaitMs(int longest) const {
    if (held_.empty()) return longest;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(held_.front().due - Clock::now()).count();
    // An overdue datagram gives 0, so the service does not sleep past it.
    if (left < 0) return 0;
    return left < longest ? int(left) : longest;
}

}  // namespace peer
