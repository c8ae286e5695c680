#pragma once
// The private records of a session: its players, its connections, the commands handed to
// its service thread, and everything that thread keeps. Only the session's own files
// include this; they are split by job: the service loop, joining, leaving and migration,
// heartbeats, and the public face.
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/peer/link_conditions.h"
#include "platform/peer/session.h"
#include "platform/peer/wire.h"

namespace peer {

using Clock = std::chrono::steady_clock;

constexpr int kServiceWaitMs = 20;
constexpr auto kHandshakeTimeout = std::chrono::seconds(5);
constexpr auto kLeaveWait = std::chrono::milliseconds(300);
constexpr size_t kMaxConnections = 64;
constexpr auto kSilenceLimit = std::chrono::milliseconds(kSilenceLimitMs);
// Heartbeats go out this often on every connection, outside ENet, so that neither its
// retransmission back-off nor its throttle can make a live player look silent.
constexpr auto kHeartbeatInterval = std::chrono::milliseconds(100);
// A service loop that itself stood still this long heard nothing, and judges nobody by it.
constexpr auto kServiceStall = std::chrono::milliseconds(500);
// Once heartbeats judge a connection, ENet's own give-up rule (one packet unanswered six
// times running, which a lossy link meets every few hundred packets) is pushed out of the
// way. On every connection ENet's doubling back-off is held to about three round trips
// within these bounds, so that a packet lost again and again is still sent once a second.
constexpr enet_uint32 kEnetGiveUpMs = 60000;
constexpr enet_uint32 kShortestRetryBoundMs = 250;
constexpr enet_uint32 kLongestRetryBoundMs = 1000;
// How often a new host tries again to take the session's first port for discovery.
constexpr auto kDiscoveryBindRetry = std::chrono::seconds(1);

struct Player {
    PlayerId id = 0;
    std::string name;
    uint32_t flags = 0;
    std::string address;
    uint16_t port = 0;
    uint32_t roundTrip = 0;
    bool created = false;  // announced to the handler
};

enum class LinkState {
    AwaitHello,  // incoming, not yet identified
    Newcomer,    // host side: accepted, waiting for the newcomer to link with everyone
    MeshIn,      // member side: the newcomer proved the host's introduction
    ToHost,      // joining: waiting for the host's answer
    MeshOut,     // joining: waiting for a member's welcome
    MeshReady,   // joining: the member welcomed us
    Member,      // a player of the session
    Closing,
};

struct Link {
    ENetPeer* peer = nullptr;
    LinkState state = LinkState::AwaitHello;
    PlayerId player = 0;  // the one player this connection speaks for, once proved
    Clock::time_point deadline;
    // Silence is judged only on connections whose other end sends heartbeats.
    Clock::time_point lastHeard;
    bool heartbeats = false;
    // A mesh hello that came before the host's introduction of its player.
    PlayerId claimed = 0;
    uint64_t claimedToken = 0;
    // A newcomer's hello that waits, on the host, for the newcomer before it to finish
    // joining, so that it is introduced to every member, that one included.
    std::vector<uint8_t> parkedHello;
};

struct Introduction {
    uint64_t token = 0;
    std::string name;
    Clock::time_point deadline;
};

struct Command {
    enum Kind { Send, Destroy, Connect, Info } kind = Send;
    PlayerId player = 0;
    std::vector<uint8_t> bytes;
    SendMode mode = SendMode::Reliable;
    ENetAddress address{};
    AppId app{};
    Clock::time_point deadline;
};

// Dotted IPv4 of an ENet address.
std::string Ip(const ENetAddress& address);
// 64 random bits, for instances and introduction tokens.
uint64_t RandomWord();

struct Session::Impl {
    Handler handler;

    // Guards everything other threads read: the players, the local and host ids, the
    // command queue and the join result. Never held while the handler runs.
    mutable std::mutex mu;
    std::map<PlayerId, Player> players;
    PlayerId localId = 0;
    PlayerId hostId = 0;
    std::string localName;
    std::vector<Command> commands;
    std::condition_variable joinChanged;
    bool joinPending = false;
    bool joinOk = false;
    std::string joinReason;

    // The service thread's own (set up before it starts, read back after it stopped).
    ENetHost* host = nullptr;
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> inSession{false};
    std::vector<std::unique_ptr<Link>> links;
    std::map<PlayerId, Introduction> introductions;
    AppId app{};
    InstanceId instance{};
    std::string sessionName;
    SessionRules rules;  // written under mu, read by the service thread without it
    PlayerId maxSeenId = 0;
    ConditionedLink conditioned;
    Clock::time_point nextHeartbeat;
    Clock::time_point lastLoop;
    // The session's first port, held by a new host to answer discovery there.
    ENetSocket discoverySocket = ENET_SOCKET_NULL;
    Clock::time_point nextDiscoveryBind;
    std::atomic<uint32_t> stallMs{0};
    std::atomic<bool> vanish{false};
    // Joining.
    bool joining = false;
    Clock::time_point joinDeadline;
    std::string joinReply;

    explicit Impl(Handler h) : handler(std::move(h)) {}

    void Deliver(Message& message) {
        if (handler) handler(message);
    }
    void DeliverPlayer(MessageType type, PlayerId id) {
        Message message;
        message.type = type;
        message.player = id;
        Deliver(message);
    }

    bool Start(uint16_t port);
    void Wake();
    void Run();
    void RunCommands();
    void HandleEvent(ENetEvent& event);
    void OnControl(Link* link, const uint8_t* data, size_t size);
    void OnData(Link* link, const uint8_t* data, size_t size, uint8_t channel);
    void OnLinkLost(Link* link, uint32_t reason);
    void CheckDeadlines();
    void SnapshotRoundTrips();
    void Leave();
    bool OnRawDatagram(ENetHost* h);
    void AnswerDiscovery(const ENetAddress& to);
    void SendHeartbeats();
    void SendHeartbeat(ENetPeer* peer);
    void BoundRetries(ENetPeer* peer);
    void CheckSilence();
    void ServeDiscoveryPort();
    void CloseDiscoveryPort();

    void OnHello(Link* link, wire::Reader& in);
    void OnJoined(Link* link);
    void AnswerParkedHello();
    bool NewcomerPending() const;
    void OnIntroduce(wire::Reader& in);
    void OnMeshHello(Link* link, wire::Reader& in);
    void OnPlayerJoined(wire::Reader& in);
    void OnRemoved(wire::Reader& in);
    void OnPeerInfo(Link* link, wire::Reader& in);
    void OnAccept(Link* link, wire::Reader& in);
    void OnRules(wire::Reader& in);
    void OnMeshWelcome(Link* link, wire::Reader& in);

    void StartJoin(const Command& command);
    void FinishJoin();
    void FailJoin(const std::string& reason);
    void Terminate();
    void MigrateHost(PlayerId leaving);
    void AdmitIntroduced();
    void RemoveRemote(PlayerId id, bool announce);
    void TryBindMesh(Link* link);

    Link* NewLink(ENetPeer* peer, LinkState state, PlayerId player);
    Link* LinkOf(PlayerId id);
    void DropLink(Link* link, uint32_t reason);
    void SweepLinks();
    void SendControl(Link* link, const wire::Writer& message);
    void AddPlayer(const Player& player);
    bool IsFromHost(const Link* link) const {
        return link->state == LinkState::Member && link->player != 0 && link->player == hostId;
    }
    bool LocalIsHost() const { return localId != 0 && localId == hostId; }
};

}  // namespace peer
