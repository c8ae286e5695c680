#pragma once
// Loopback session peers for tests: a session whose messages are recorded, a free port,
// and a bounded wait. Everything here talks to 127.0.0.1 only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/peer/session.h"

namespace peer_harness {

inline peer::AppId TestApp() {
    return {0x6b, 0x35, 0x9e, 0x21, 0xc4, 0x0f, 0x4d, 0x8a, 0x93, 0x5e, 0x17, 0xb2, 0x60, 0xd8, 0x3c, 0x71};
}

// A UDP port free on the loopback interface a moment ago (ephemeral range, so parallel
// test programs do not collide).
inline uint16_t FreeUdpPort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Polls `done` until it holds or the time is up.
template <class F>
bool WaitUntil(F done, int milliseconds = 3000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Seconds until `done` holds, or a negative number when it did not within the limit.
template <class F>
double SecondsUntil(F done, int milliseconds) {
    auto start = std::chrono::steady_clock::now();
    if (!WaitUntil(done, milliseconds)) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Received {
    peer::PlayerId from = 0;
    std::vector<uint8_t> bytes;
};

// A session that records what its handler hears. Answers a newcomer with its own name and
// the terminator, as the engine does.
class TestPeer {
public:
    explicit TestPeer(const std::string& name) : name_(name), session_([this](peer::Message& m) { OnMessage(m); }) {
        session_.SetPeerInfo(name);
    }

    peer::Session& Session() { return session_; }
    const std::string& Name() const { return name_; }
    peer::PlayerId Id() const { return session_.LocalPlayer(); }

    bool Host(uint16_t port, int32_t maxPlayers = 0, const std::string& sessionName = "Lobby") {
        peer::HostSettings settings;
        settings.app = TestApp();
        settings.sessionName = sessionName;
        settings.maxPlayers = maxPlayers;
        settings.port = port;
        return session_.Host(settings);
    }
    bool Join(uint16_t port, uint32_t timeoutMs = 3000) {
        return session_.Connect(TestApp(), "127.0.0.1", port, timeoutMs);
    }

    std::set<peer::PlayerId> Players() const {
        std::lock_guard<std::mutex> lock(mu_);
        return players_;
    }
    bool Knows(peer::PlayerId id) const { return Players().count(id) != 0; }
    size_t ReceivedCount() const {
        std::lock_guard<std::mutex> lock(mu_);
        return received_.size();
    }
    std::vector<Received> ReceivedPackets() const {
        std::lock_guard<std::mutex> lock(mu_);
        return received_;
    }
    std::vector<peer::PlayerId> Migrations() const {
        std::lock_guard<std::mutex> lock(mu_);
        return migrations_;
    }
    bool Terminated() const {
        std::lock_guard<std::mutex> lock(mu_);
        return terminated_;
    }
    std::string ReplySeen() const {
        std::lock_guard<std::mutex> lock(mu_);
        return reply_;
    }
    void RefuseNewcomers(bool refuse) {
        std::lock_guard<std::mutex> lock(mu_);
        refuse_ = refuse;
    }

private:
    void OnMessage(peer::Message& m) {
        std::lock_guard<std::mutex> lock(mu_);
        switch (m.type) {
        case peer::MessageType::CreatePlayer:
            if (m.player != session_.LocalPlayer()) players_.insert(m.player);
            break;
        case peer::MessageType::DestroyPlayer: players_.erase(m.player); break;
        case peer::MessageType::HostMigrate: migrations_.push_back(m.player); break;
        case peer::MessageType::Receive:
            received_.push_back({m.player, std::vector<uint8_t>(m.data, m.data + m.size)});
            break;
        case peer::MessageType::TerminateSession: terminated_ = true; break;
        case peer::MessageType::ConnectComplete:
            if (m.succeeded) reply_.assign(reinterpret_cast<const char*>(m.data), m.size);
            break;
        case peer::MessageType::IndicateConnect:
            m.refuse = refuse_;
            m.reply = name_ + std::string(1, '\0');
            break;
        default: break;
        }
    }

    std::string name_;
    mutable std::mutex mu_;
    std::set<peer::PlayerId> players_;
    std::vector<Received> received_;
    std::vector<peer::PlayerId> migrations_;
    bool terminated_ = false;
    bool refuse_ = false;
    std::string reply_;
    peer::Session session_;  // last: it may still call in while it closes
};

}  // namespace peer_harness
