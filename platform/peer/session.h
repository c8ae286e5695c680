#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/peer/discovery.h"
#include "platform/peer/ids.h"

// Peer-to-peer sessions over ENet. A session is a mesh: the host introduces every newcomer
// to the players already there, and every player holds a direct connection to every other,
// so a send goes straight to its player. When the host leaves, the player that joined
// earliest becomes the host on every peer and the session goes on.
//
// The handler runs on the session's own service thread (and, for EnumHosts and Close, on
// the calling thread). It is never called while the session holds its own lock, so it may
// call back into the session.
namespace peer {

constexpr uint32_t kPlayerLocal = 0x2;
constexpr uint32_t kPlayerHost = 0x4;

// The largest message a send may carry; nothing larger is taken from a peer either.
constexpr size_t kMaxMessageBytes = 4u << 20;
// A player not heard from for this long is gone, though it never said so. Every live
// connection is heard from several times a second, so only a stall of this length (a
// frozen process, a dead link) crosses it.
constexpr uint32_t kSilenceLimitMs = 2000;

enum class SendMode {
    Reliable,             // guaranteed, in order, on its own channel ("high priority")
    UnreliableSequenced,  // may be lost; an older packet never overtakes a newer one
};

enum class MessageType {
    ConnectComplete,    // succeeded, data = the host's reply data
    CreatePlayer,       // player (local or remote)
    DestroyPlayer,      // player
    EnumHostsResponse,  // address, sessionName, instance
    HostMigrate,        // player = the new host
    IndicateConnect,    // host side: name, address; the handler may refuse or set reply
    PeerInfo,           // player changed its name
    Receive,            // player = the sender, data/size = its bytes
    TerminateSession,   // this peer is out of the session (removed, or the host is gone)
};

struct Message {
    MessageType type = MessageType::Receive;
    PlayerId player = 0;
    bool succeeded = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::string address;      // dotted IPv4 of the responder or the newcomer
    uint16_t port = 0;        // EnumHostsResponse: the port to join the session on
    std::string name;         // newcomer's name (IndicateConnect)
    std::string sessionName;  // EnumHostsResponse
    InstanceId instance{};
    // IndicateConnect only: set refuse to turn the newcomer away; reply goes back to it.
    bool refuse = false;
    std::string reply;
};

using Handler = std::function<void(Message&)>;

struct PeerInfo {
    std::string name;
    uint32_t flags = 0;  // kPlayerLocal, kPlayerHost
};

struct HostSettings {
    AppId app{};
    std::string sessionName;
    int32_t maxPlayers = 0;  // every player, the host included; 0 for no limit
    uint16_t port = 0;       // 0 lets the system choose
};

// What the host enforces, carried to every player so that a new host goes on enforcing it.
struct SessionRules {
    int32_t maxPlayers = 0;
    uint16_t port = 0;  // where the session was first hosted: discovery is answered there
};

class Session;
namespace test {
// The session ends as if its process were killed: no goodbye, its socket closed.
void Vanish(Session& session);
// The session's service stops for a while, as if its process were frozen.
void Stall(Session& session, uint32_t milliseconds);
}  // namespace test

class Session {
public:
    explicit Session(Handler handler);
    ~Session();  // closes
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void SetPeerInfo(const std::string& name);
    bool GetPeerInfo(PlayerId player, PeerInfo* info) const;
    // The player's address as dotted IPv4 and port (of its session socket).
    bool GetPeerAddress(PlayerId player, std::string* host, uint16_t* port = nullptr) const;
    std::string GetLocalHostAddress() const;
    uint16_t LocalPort() const;
    PlayerId LocalPlayer() const;
    PlayerId HostPlayer() const;
    SessionRules Rules() const;

    bool Host(const HostSettings& settings);
    // Synchronous: true once the host accepted and every player of the session is linked.
    bool Connect(const AppId& app, const std::string& hostName, uint16_t port, uint32_t timeoutMs = 5000);
    // Synchronous: every answer goes to the handler as EnumHostsResponse before it returns.
    bool EnumHosts(const AppId& app, const std::string& address, uint16_t port, const DiscoverySettings& how);

    bool SendTo(PlayerId player, const void* data, size_t size, SendMode mode);
    bool DestroyPeer(PlayerId player);  // the host only
    bool GetRoundTrip(PlayerId player, uint32_t* milliseconds) const;
    // Leaves the session: the others see this player go; the handler hears DestroyPlayer for
    // every player, the local one last. No handler call follows.
    void Close();

    struct Impl;

private:
    friend void test::Vanish(Session& session);
    friend void test::Stall(Session& session, uint32_t milliseconds);
    std::unique_ptr<Impl> impl_;
};

namespace test {
// Reported round-trip time for every connection, in place of the measured one (0: measured).
void SetRoundTripOverride(uint32_t milliseconds);

// A lossy, slow network for every session socket of this process: each datagram that
// arrives is dropped with the given chance, and the rest are handed on after the delay (so
// the delay applies once each way). Zeros turn it off.
struct LinkConditions {
    uint32_t lossPercent = 0;
    uint32_t delayMs = 0;
    uint32_t seed = 1;
};
void SetLinkConditions(const LinkConditions& conditions);

}  // namespace test

}  // namespace peer
