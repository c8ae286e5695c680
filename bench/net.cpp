// Networking: a frame's packet (10 vectors, 2 matrices, 1 text) queued and sent to nine
// players on the loopback interface, and the packet reader over 1 MB of packets.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/net/net_internal.h"
#include "engine/net/net_packet.h"
#include "engine/net/net_state.h"
#include "engine/net/network.h"
#include "platform/peer/session.h"

namespace {

uint16_t FreeUdpPort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// A remote player that counts the packets it receives.
struct Counter {
    std::atomic<int64_t> packets{0};
    peer::Session session{[this](peer::Message& m) {
        if (m.type == peer::MessageType::Receive) ++packets;
    }};
};

void QueueFrame() {
    for (int i = 0; i < 10; ++i) QueueVector(float(i), 1.0f, 2.0f);
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    QueueMatrix(m);
    QueueMatrix(m);
    QueueText("frame");
}

// Each iteration is one frame in which all nine players are due: the items queued, the
// packet handed to the session for each player, and (second figure) the time until every
// player has it.
void BM_FrameToNinePlayers(benchmark::State& state) {
    const bool waitForDelivery = state.range(0) != 0;
    uint16_t port = FreeUdpPort();
    SetNetPort(port);
    if (!HostSession("bench", "bench", 0)) {
        state.SkipWithError("cannot host");
        return;
    }
    std::vector<std::unique_ptr<Counter>> players;
    for (int i = 0; i < 9; ++i) {
        players.push_back(std::make_unique<Counter>());
        players.back()->session.SetPeerInfo("p");
        if (!players.back()->session.Connect(NetApplicationId(), "127.0.0.1", port, 3000)) {
            state.SkipWithError("cannot join");
            ShutdownNetwork();
            return;
        }
    }
    while (GetPlayerCount() < 9) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int64_t sent = 0;
    for (auto _ : state) {
        {
            // Every player due this frame.
            std::lock_guard<std::mutex> lock(gNet.lock);
            for (NetPlayer& p : gNet.players) p.sinceSend = 1.0f;
        }
        QueueFrame();
        UpdateNetwork();
        ++sent;
        if (waitForDelivery) {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            for (auto& p : players)
                while (p->packets < sent && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations() * 9);
    players.clear();
    ShutdownNetwork();
    SetNetPort(2701);
}
BENCHMARK(BM_FrameToNinePlayers)->Arg(0)->Arg(1)->ArgNames({"delivered"})->UseRealTime();

void BM_ReadPackets1MB(benchmark::State& state) {
    std::vector<uint8_t> one;
    for (int i = 0; i < 10; ++i) AppendNetVector(one, {float(i), 1, 2});
    NetMatrix m;
    AppendNetMatrix(one, m);
    AppendNetMatrix(one, m);
    AppendNetText(one, "frame");
    std::vector<uint8_t> all;
    size_t count = 0;
    while (all.size() + one.size() <= (1u << 20)) {
        all.insert(all.end(), one.begin(), one.end());
        ++count;
    }
    NetPacketContents contents;
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) ReadNetPacket(all.data() + i * one.size(), one.size(), &contents);
        benchmark::DoNotOptimize(contents);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * one.size()));
}
BENCHMARK(BM_ReadPackets1MB);

}  // namespace

BENCHMARK_MAIN();
