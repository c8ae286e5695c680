#include "platform/peer/session.h"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/os/last_error.h"
#include "platform/peer/discovery.h"
#include "platform/peer/enet_library.h"
#include "platform/peer/link_conditions.h"
#include "platform/peer/wire.h"

namespace peer {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kServiceWaitMs = 20;
constexpr auto kHandshakeTimeout = 5s;
constexpr auto kLeaveWait = 300ms;
constexpr size_t kMaxConnections = 64;
constexpr auto kSilenceLimit = std::chrono::milliseconds(kSilenceLimitMs);
// Heartbeats go out this often on every connection, outside ENet, so that neither its
// retransmission back-off nor its throttle can make a live player look silent.
constexpr auto kHeartbeatInterval = 100ms;
// A service loop that itself stood still this long heard nothing, and judges nobody by it.
constexpr auto kServiceStall = 500ms;
// Once heartbeats judge a connection, ENet's own give-up rule (one packet unanswered six
// times running, which a lossy link meets every few hundred packets) is pushed out of the
// way. On every connection ENet's doubling back-off is held to about three round trips
// within these bounds, so that a packet lost again and again is still sent once a second.
constexpr enet_uint32 kEnetGiveUpMs = 60000;
constexpr enet_uint32 kShortestRetryBoundMs = 250;
constexpr enet_uint32 kLongestRetryBoundMs = 1000;
// How often a new host tries again to take the session's first port for discovery.
constexpr auto kDiscoveryBindRetry = 1s;

std::atomic<uint32_t> gRoundTripOverride{0};
// The session whose service thread this is, for ENet's receive hook.
thread_local Session::Impl* tServicing = nullptr;
std::mutex gDiscoveryMutex;
// KESTRIX_DISCOVERY_ADDRESS, when set, replaces the broadcast address (a network where
// broadcasts do not travel, or a search on one machine).
DiscoverySettings gDiscovery = [] {
    DiscoverySettings settings;
    if (const char* address = std::getenv("KESTRIX_DISCOVERY_ADDRESS"); address && *address) settings.address = address;
    return settings;
}();

std::string Ip(const ENetAddress& address) {
    char text[64] = {};
    enet_address_get_host_ip(&address, text, sizeof text);
    return text;
}

uint64_t RandomWord() {
    static std::mutex m;
    static std::random_device device;
    std::lock_guard<std::mutex> lock(m);
    return (uint64_t(device()) << 32) ^ device();
}

}  // namespace

void SetDiscovery(const DiscoverySettings& settings) {
    std::lock_guard<std::mutex> lock(gDiscoveryMutex);
    gDiscovery = settings;
}

DiscoverySettings GetDiscovery() {
    std::lock_guard<std::mutex> lock(gDiscoveryMutex);
    return gDiscovery;
}

namespace test {
void SetRoundTripOverride(uint32_t milliseconds) { gRoundTripOverride = milliseconds; }
}  // namespace test

namespace {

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

}  // namespace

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

// ---- start, stop, commands -------------------------------------------------------------

bool Session::Impl::Start(uint16_t port) {
    if (!EnsureEnet()) return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    errno = 0;
    host = enet_host_create(&address, kMaxConnections, wire::kChannelCount, 0, 0);
    if (!host) {
        os::SetLastError("cannot open UDP port " + std::to_string(port) + ": " +
                         (errno ? std::strerror(errno) : "ENet refused"));
        return false;
    }
    host->maximumPacketSize = kMaxMessageBytes;
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        os::SetLastError(std::string("cannot make the service wake-up: ") + std::strerror(errno));
        enet_host_destroy(host);
        host = nullptr;
        return false;
    }
    thread = std::thread([this] { Run(); });
    return true;
}

void Session::Impl::Wake() {
    if (wakeFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd, &one, sizeof one);
    }
}

void Session::Impl::Run() {
    tServicing = this;
    // Datagrams that are not ENet's (discovery requests, heartbeats) arrive on the session
    // socket too and are taken here; on a test network, every datagram passes its loss and
    // delay first.
    host->intercept = [](ENetHost* h, ENetEvent*) -> int {
        Impl* self = tServicing;
        if (!self) return 0;
        if (self->conditioned.IsTick(h)) {
            if (!self->conditioned.Release(h)) return 1;
        } else if (self->conditioned.Hold(h)) {
            return 1;
        }
        return self->OnRawDatagram(h) ? 1 : 0;
    };
    lastLoop = Clock::now();
    while (!stopping) {
        if (uint32_t ms = stallMs.exchange(0)) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        auto now = Clock::now();
        if (now - lastLoop > kServiceStall)
            for (auto& link : links) link->lastHeard = now;
        RunCommands();
        ENetEvent event;
        for (int i = 0; i < 4096; ++i) {
            int result = enet_host_service(host, &event, 0);
            if (result <= 0) break;
            HandleEvent(event);
        }
        CheckSilence();
        CheckDeadlines();
        SweepLinks();
        SnapshotRoundTrips();
        SendHeartbeats();
        ServeDiscoveryPort();
        conditioned.SendTicks(host);
        enet_host_flush(host);
        pollfd fds[3] = {{host->socket, POLLIN, 0}, {wakeFd, POLLIN, 0}, {discoverySocket, POLLIN, 0}};
        poll(fds, discoverySocket != ENET_SOCKET_NULL ? 3 : 2, conditioned.WaitMs(kServiceWaitMs));
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = read(wakeFd, &count, sizeof count);
        }
        lastLoop = Clock::now();
    }
    CloseDiscoveryPort();
    if (vanish) {
        // As if the process were gone: the connections end with the socket, unannounced.
        for (auto& link : links)
            if (link->peer) link->peer->data = nullptr;
        links.clear();
    } else {
        Leave();
    }
    tServicing = nullptr;
}

bool Session::Impl::OnRawDatagram(ENetHost* h) {
    const uint8_t* data = h->receivedData;
    const size_t size = h->receivedDataLength;
    if (discovery::IsRequest(data, size, app)) {
        if (inSession && LocalIsHost()) AnswerDiscovery(h->receivedAddress);
        return true;
    }
    uint32_t connectId = 0;
    if (!wire::ReadHeartbeat(data, size, &connectId)) return false;
    for (auto& link : links) {
        ENetPeer* peer = link->peer;
        if (peer && peer->connectID == connectId && peer->address.host == h->receivedAddress.host &&
            peer->address.port == h->receivedAddress.port) {
            link->lastHeard = Clock::now();
            // The other end's first one may have come before its connection was ours to
            // match (it connected to us); one back at once makes sure it hears ours.
            if (!link->heartbeats) {
                SendHeartbeat(peer);
                enet_peer_timeout(peer, 0, kEnetGiveUpMs, kEnetGiveUpMs);
            }
            link->heartbeats = true;
            return true;
        }
    }
    return true;
}

// The answer always leaves from the session socket, so that its source is where to join.
void Session::Impl::AnswerDiscovery(const ENetAddress& to) {
    std::vector<uint8_t> answer = discovery::Response(app, instance, sessionName);
    ENetBuffer buffer{answer.data(), answer.size()};
    enet_socket_send(host->socket, &to, &buffer, 1);
}

void Session::Impl::BoundRetries(ENetPeer* peer) {
    ENetList* sent = &peer->sentReliableCommands;
    if (enet_list_empty(sent)) return;
    const enet_uint32 longest = std::clamp<enet_uint32>(3 * peer->roundTripTime, kShortestRetryBoundMs, kLongestRetryBoundMs);
    for (ENetListIterator it = enet_list_begin(sent); it != enet_list_end(sent); it = enet_list_next(it)) {
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
        if (command->roundTripTimeout > longest) command->roundTripTimeout = longest;
    }
    // ENet looks again only at its next timeout, which may lie past the shortened one.
    auto* first = reinterpret_cast<ENetOutgoingCommand*>(enet_list_front(sent));
    enet_uint32 due = first->sentTime + first->roundTripTimeout;
    if (int32_t(due - peer->nextTimeout) < 0) peer->nextTimeout = due;  // wrapping millisecond clock
}

void Session::Impl::SendHeartbeats() {
    auto now = Clock::now();
    if (now < nextHeartbeat) return;
    nextHeartbeat = now + kHeartbeatInterval;
    for (auto& link : links)
        if (link->peer && link->peer->state == ENET_PEER_STATE_CONNECTED) SendHeartbeat(link->peer);
}

void Session::Impl::SendHeartbeat(ENetPeer* peer) {
    std::vector<uint8_t> beat = wire::Heartbeat(peer->connectID);
    ENetBuffer buffer{beat.data(), beat.size()};
    enet_socket_send(host->socket, &peer->address, &buffer, 1);
}

void Session::Impl::CheckSilence() {
    auto now = Clock::now();
    std::vector<Link*> silent;
    for (auto& link : links) {
        if (!link->peer) continue;
        if (link->heartbeats && now - link->lastHeard > kSilenceLimit)
            silent.push_back(link.get());
        else
            BoundRetries(link->peer);
    }
    for (Link* link : silent) {
        ENetPeer* peer = link->peer;
        if (!peer) continue;  // gone with an earlier one (a failed join drops every link)
        peer->data = nullptr;
        link->peer = nullptr;
        // Should the other end still be there, it hears that it was given up on.
        enet_peer_disconnect_now(peer, wire::kReasonSilent);
        if (link->state != LinkState::Closing) OnLinkLost(link, wire::kReasonSilent);
    }
}

void Session::Impl::ServeDiscoveryPort() {
    const uint16_t port = rules.port;
    const bool wanted = inSession && LocalIsHost() && port != 0 && port != host->address.port;
    if (!wanted) return CloseDiscoveryPort();
    auto now = Clock::now();
    if (discoverySocket == ENET_SOCKET_NULL) {
        if (now < nextDiscoveryBind) return;
        nextDiscoveryBind = now + kDiscoveryBindRetry;
        ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (socket == ENET_SOCKET_NULL) return;
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        address.port = port;
        if (enet_socket_bind(socket, &address) != 0) {
            enet_socket_destroy(socket);  // still taken: the old host, or another program
            return;
        }
        enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
        enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1);
        discoverySocket = socket;
    }
    uint8_t buffer[64];
    for (int i = 0; i < 64; ++i) {
        ENetAddress from{};
        ENetBuffer in{buffer, sizeof buffer};
        int got = enet_socket_receive(discoverySocket, &from, &in, 1);
        if (got == -2) continue;  // too long to be a request
        if (got <= 0) break;
        if (discovery::IsRequest(buffer, size_t(got), app)) AnswerDiscovery(from);
    }
}

void Session::Impl::CloseDiscoveryPort() {
    if (discoverySocket == ENET_SOCKET_NULL) return;
    enet_socket_destroy(discoverySocket);
    discoverySocket = ENET_SOCKET_NULL;
}

void Session::Impl::RunCommands() {
    std::vector<Command> batch;
    {
        std::lock_guard<std::mutex> lock(mu);
        batch.swap(commands);
    }
    for (Command& command : batch) {
        switch (command.kind) {
        case Command::Send: {
            Link* link = LinkOf(command.player);
            if (!link || link->state != LinkState::Member) break;
            bool reliable = command.mode == SendMode::Reliable;
            ENetPacket* packet = enet_packet_create(command.bytes.data(), command.bytes.size(),
                                                    reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
            if (packet &&
                enet_peer_send(link->peer, reliable ? wire::kReliableChannel : wire::kUnreliableChannel, packet) != 0)
                enet_packet_destroy(packet);
            break;
        }
        case Command::Destroy: {
            Link* link = LinkOf(command.player);
            if (!link || !LocalIsHost()) break;
            wire::Writer removed(wire::kRemoved);
            removed.U32(command.player);
            for (auto& other : links)
                if (other.get() != link && other->state == LinkState::Member) SendControl(other.get(), removed);
            DropLink(link, wire::kReasonRemoved);
            RemoveRemote(command.player, true);
            break;
        }
        case Command::Connect: StartJoin(command); break;
        case Command::Info: {
            wire::Writer info(wire::kPeerInfo);
            {
                std::lock_guard<std::mutex> lock(mu);
                info.Str(localName);
            }
            for (auto& link : links)
                if (link->state == LinkState::Member) SendControl(link.get(), info);
            break;
        }
        }
    }
}

void Session::Impl::Leave() {
    SweepLinks();
    for (auto& link : links) {
        if (link->peer && link->state != LinkState::Closing) enet_peer_disconnect(link->peer, wire::kReasonLeaving);
        link->state = LinkState::Closing;
    }
    enet_host_flush(host);
    auto until = Clock::now() + kLeaveWait;
    ENetEvent event;
    while (!links.empty() && Clock::now() < until) {
        if (enet_host_service(host, &event, 10) <= 0) continue;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer->data) {
            static_cast<Link*>(event.peer->data)->peer = nullptr;
            event.peer->data = nullptr;
            SweepLinks();
        }
    }
    for (auto& link : links)
        if (link->peer) link->peer->data = nullptr;
    links.clear();
}

// ---- events ------------------------------------------------------------------------------

void Session::Impl::HandleEvent(ENetEvent& event) {
    Link* link = static_cast<Link*>(event.peer->data);
    if (link) link->lastHeard = Clock::now();
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        // The first heartbeat at once, so that a player lost moments after it joined is
        // judged by its silence too.
        if (link || (event.data == wire::kConnectMagic && !ended)) SendHeartbeat(event.peer);
        if (link) {
            // A connection we opened is up: say who we are.
            if (link->state == LinkState::ToHost) {
                wire::Writer hello(wire::kHello);
                hello.Raw(app.data(), app.size());
                std::lock_guard<std::mutex> lock(mu);
                hello.Str(localName);
                SendControl(link, hello);
            } else if (link->state == LinkState::MeshOut) {
                wire::Writer hello(wire::kMeshHello);
                hello.Raw(app.data(), app.size());
                hello.Raw(instance.data(), instance.size());
                hello.U32(localId);
                hello.U64(link->claimedToken);
                SendControl(link, hello);
            }
        } else if (event.data != wire::kConnectMagic || ended) {
            enet_peer_disconnect(event.peer, wire::kReasonProtocol);
        } else {
            NewLink(event.peer, LinkState::AwaitHello, 0)->lastHeard = Clock::now();
        }
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        if (link) {
            event.peer->data = nullptr;
            link->peer = nullptr;
            OnLinkLost(link, event.data);
            SweepLinks();
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        if (link) {
            if (event.channelID == wire::kControlChannel)
                OnControl(link, event.packet->data, event.packet->dataLength);
            else
                OnData(link, event.packet->data, event.packet->dataLength, event.channelID);
        }
        enet_packet_destroy(event.packet);
        break;
    case ENET_EVENT_TYPE_NONE: break;
    }
}

void Session::Impl::OnData(Link* link, const uint8_t* data, size_t size, uint8_t channel) {
    // Application bytes count only from a connection proved to be that player's own.
    if (link->state != LinkState::Member) return;
    auto it = players.find(link->player);
    if (it == players.end() || !it->second.created) return;
    Message message;
    message.type = MessageType::Receive;
    message.player = link->player;
    message.data = data;
    message.size = size;
    Deliver(message);
}

void Session::Impl::OnControl(Link* link, const uint8_t* data, size_t size) {
    wire::Reader in(data, size);
    uint8_t kind = in.U8();
    switch (kind) {
    case wire::kHello:
        if (link->state == LinkState::AwaitHello) return OnHello(link, in);
        break;
    case wire::kJoined:
        if (link->state == LinkState::Newcomer && in.AtEnd()) return OnJoined(link);
        break;
    case wire::kIntroduce:
        if (IsFromHost(link)) return OnIntroduce(in);
        break;
    case wire::kMeshHello:
        if (link->state == LinkState::AwaitHello) return OnMeshHello(link, in);
        break;
    case wire::kPlayerJoined:
        if (IsFromHost(link)) return OnPlayerJoined(in);
        break;
    case wire::kRemoved:
        if (IsFromHost(link)) return OnRemoved(in);
        break;
    case wire::kPeerInfo:
        if (link->state == LinkState::Member) return OnPeerInfo(link, in);
        break;
    case wire::kAccept:
        if (link->state == LinkState::ToHost && joining) return OnAccept(link, in);
        break;
    case wire::kRefuse:
        if (link->state == LinkState::ToHost && joining) {
            uint8_t reason = in.U8();
            const char* why = reason == wire::kRefuseFull            ? "the session is full"
                              : reason == wire::kRefuseWrongApp      ? "not a session of this program"
                              : reason == wire::kRefuseNotHost       ? "that peer is not the session host"
                              : reason == wire::kRefuseByApplication ? "the host refused the player"
                                                                     : "refused";
            link->state = LinkState::Closing;
            return FailJoin(why);
        }
        break;
    case wire::kMeshWelcome:
        if (link->state == LinkState::MeshOut && joining) return OnMeshWelcome(link, in);
        break;
    case wire::kRules:
        if ((link->state == LinkState::MeshReady || link->state == LinkState::Member) && link->player != 0 &&
            link->player == hostId)
            return OnRules(in);
        break;
    }
    // A message out of place: a connection not yet proved is dropped; a member's is ignored.
    if (link->state == LinkState::AwaitHello) DropLink(link, wire::kReasonProtocol);
}

void Session::Impl::OnHello(Link* link, wire::Reader& in) {
    AppId theirs{};
    in.Raw(theirs.data(), theirs.size());
    std::string name = in.Str();
    if (!in.AtEnd()) return DropLink(link, wire::kReasonProtocol);

    auto refuse = [&](uint8_t reason) {
        wire::Writer no(wire::kRefuse);
        no.U8(reason);
        SendControl(link, no);
        enet_peer_disconnect_later(link->peer, wire::kReasonRefused);
        link->state = LinkState::Closing;
    };
    if (!inSession || !LocalIsHost()) return refuse(wire::kRefuseNotHost);
    if (theirs != app) return refuse(wire::kRefuseWrongApp);
    int32_t count = int32_t(players.size()) + 1;  // the newcomer too
    if (rules.maxPlayers > 0 && count > rules.maxPlayers) return refuse(wire::kRefuseFull);

    Message ask;
    ask.type = MessageType::IndicateConnect;
    ask.name = name;
    ask.address = Ip(link->peer->address);
    Deliver(ask);
    if (ask.refuse) return refuse(wire::kRefuseByApplication);

    Player newcomer;
    newcomer.id = maxSeenId + 1;
    newcomer.name = name;
    newcomer.address = ask.address;
    newcomer.port = link->peer->address.port;
    AddPlayer(newcomer);
    link->state = LinkState::Newcomer;
    link->player = newcomer.id;
    link->deadline = Clock::now() + 2 * kHandshakeTimeout;

    uint64_t token = RandomWord();
    wire::Writer introduce(wire::kIntroduce);
    introduce.U32(newcomer.id);
    introduce.U64(token);
    introduce.Str(name);

    wire::Writer accept(wire::kAccept);
    accept.U32(newcomer.id);
    accept.U32(localId);
    accept.Raw(instance.data(), instance.size());
    accept.Str(sessionName);
    accept.Blob(ask.reply);
    accept.U64(token);
    std::vector<Link*> members;
    for (auto& other : links)
        if (other->state == LinkState::Member && players.count(other->player)) members.push_back(other.get());
    accept.U8(uint8_t(members.size()));
    for (Link* member : members) {
        SendControl(member, introduce);
        const Player& p = players.at(member->player);
        accept.U32(p.id);
        accept.Str(p.name);
        accept.U32(member->peer->address.host);
        accept.U16(member->peer->address.port);
    }
    std::string hostName;
    {
        std::lock_guard<std::mutex> lock(mu);
        hostName = localName;
    }
    accept.Str(hostName);
    SendControl(link, accept);
    // Apart from the answer, which players of earlier versions read to its last byte.
    wire::Writer rulesMessage(wire::kRules);
    rulesMessage.U32(uint32_t(rules.maxPlayers));
    rulesMessage.U16(rules.port);
    SendControl(link, rulesMessage);
}

void Session::Impl::OnJoined(Link* link) {
    auto it = players.find(link->player);
    if (it == players.end()) return DropLink(link, wire::kReasonProtocol);
    link->state = LinkState::Member;
    {
        std::lock_guard<std::mutex> lock(mu);
        it->second.created = true;
    }
    wire::Writer joined(wire::kPlayerJoined);
    joined.U32(link->player);
    for (auto& other : links)
        if (other.get() != link && other->state == LinkState::Member) SendControl(other.get(), joined);
    DeliverPlayer(MessageType::CreatePlayer, link->player);
}

void Session::Impl::OnIntroduce(wire::Reader& in) {
    PlayerId id = in.U32();
    Introduction introduction;
    introduction.token = in.U64();
    introduction.name = in.Str();
    if (!in.AtEnd() || id == 0 || players.count(id) || introductions.size() >= wire::kMaxMembers) return;
    introduction.deadline = Clock::now() + 2 * kHandshakeTimeout;
    introductions[id] = introduction;
    maxSeenId = std::max(maxSeenId, id);
    for (auto& link : links)
        if (link->state == LinkState::AwaitHello && link->claimed == id) TryBindMesh(link.get());
}

void Session::Impl::OnMeshHello(Link* link, wire::Reader& in) {
    AppId theirApp{};
    InstanceId theirInstance{};
    in.Raw(theirApp.data(), theirApp.size());
    in.Raw(theirInstance.data(), theirInstance.size());
    PlayerId id = in.U32();
    uint64_t token = in.U64();
    if (!in.AtEnd() || !inSession || theirApp != app || theirInstance != instance || id == 0 || players.count(id))
        return DropLink(link, wire::kReasonProtocol);
    link->claimed = id;
    link->claimedToken = token;
    TryBindMesh(link);  // or later, when the host's introduction arrives
}

void Session::Impl::TryBindMesh(Link* link) {
    auto it = introductions.find(link->claimed);
    if (it == introductions.end()) return;
    if (it->second.token != link->claimedToken) return DropLink(link, wire::kReasonProtocol);
    Player newcomer;
    newcomer.id = link->claimed;
    newcomer.name = it->second.name;
    newcomer.address = Ip(link->peer->address);
    newcomer.port = link->peer->address.port;
    introductions.erase(it);
    AddPlayer(newcomer);
    link->state = LinkState::MeshIn;
    link->player = newcomer.id;
    link->deadline = Clock::now() + 2 * kHandshakeTimeout;
    wire::Writer welcome(wire::kMeshWelcome);
    welcome.U32(localId);
    SendControl(link, welcome);
}

void Session::Impl::OnPlayerJoined(wire::Reader& in) {
    PlayerId id = in.U32();
    if (!in.AtEnd()) return;
    Link* link = LinkOf(id);
    if (!link || link->state != LinkState::MeshIn) return;
    auto it = players.find(id);
    if (it == players.end()) return;
    link->state = LinkState::Member;
    {
        std::lock_guard<std::mutex> lock(mu);
        it->second.created = true;
    }
    DeliverPlayer(MessageType::CreatePlayer, id);
}

void Session::Impl::OnRemoved(wire::Reader& in) {
    PlayerId id = in.U32();
    if (!in.AtEnd() || id == localId) return;  // our own removal comes as the host's disconnect
    if (Link* link = LinkOf(id)) DropLink(link, wire::kReasonRemoved);
    RemoveRemote(id, true);
}

void Session::Impl::OnPeerInfo(Link* link, wire::Reader& in) {
    std::string name = in.Str();
    if (!in.AtEnd()) return;
    auto it = players.find(link->player);
    if (it == players.end()) return;
    {
        std::lock_guard<std::mutex> lock(mu);
        it->second.name = name;
    }
    DeliverPlayer(MessageType::PeerInfo, link->player);
}

// ---- joining -------------------------------------------------------------------------

void Session::Impl::StartJoin(const Command& command) {
    if (inSession || joining) return;
    app = command.app;
    joining = true;
    joinDeadline = command.deadline;
    {
        // Until the host says otherwise (a host of an earlier version does not), the session
        // is where it was joined, without a limit.
        std::lock_guard<std::mutex> lock(mu);
        rules = SessionRules{};
        rules.port = command.address.port;
    }
    ENetPeer* peer = enet_host_connect(host, &command.address, wire::kChannelCount, wire::kConnectMagic);
    if (!peer) return FailJoin("no free connection");
    NewLink(peer, LinkState::ToHost, 0);
}

void Session::Impl::OnAccept(Link* link, wire::Reader& in) {
    PlayerId mine = in.U32();
    PlayerId hostPlayer = in.U32();
    InstanceId theirInstance{};
    in.Raw(theirInstance.data(), theirInstance.size());
    std::string theirSession = in.Str();
    std::string reply = in.Blob();
    uint64_t token = in.U64();
    size_t count = in.U8();
    struct Member {
        Player player;
        ENetAddress address;
    };
    std::vector<Member> members;
    for (size_t i = 0; i < count && in.Ok(); ++i) {
        Member m{};
        m.player.id = in.U32();
        m.player.name = in.Str();
        m.address.host = in.U32();
        m.address.port = in.U16();
        members.push_back(m);
    }
    std::string hostName = in.Str();
    // Every id must be a real, distinct player other than us.
    bool sound = in.AtEnd() && mine != 0 && hostPlayer != 0 && mine != hostPlayer && count <= wire::kMaxMembers;
    for (size_t i = 0; sound && i < members.size(); ++i) {
        PlayerId id = members[i].player.id;
        sound = id != 0 && id != mine && id != hostPlayer;
        for (size_t j = 0; sound && j < i; ++j) sound = members[j].player.id != id;
    }
    if (!sound) return FailJoin("the host's answer was malformed");

    instance = theirInstance;
    sessionName = theirSession;
    joinReply = reply;
    {
        std::lock_guard<std::mutex> lock(mu);
        localId = mine;
        hostId = hostPlayer;
    }
    maxSeenId = mine;
    Player hostEntry;
    hostEntry.id = hostPlayer;
    hostEntry.name = hostName;
    hostEntry.flags = kPlayerHost;
    hostEntry.address = Ip(link->peer->address);
    hostEntry.port = link->peer->address.port;
    AddPlayer(hostEntry);
    link->player = hostPlayer;
    link->state = LinkState::MeshReady;
    for (Member& m : members) {
        m.player.address = Ip(m.address);
        m.player.port = m.address.port;
        AddPlayer(m.player);
        ENetPeer* peer = enet_host_connect(host, &m.address, wire::kChannelCount, wire::kConnectMagic);
        if (!peer) return FailJoin("no free connection");
        Link* meshLink = NewLink(peer, LinkState::MeshOut, m.player.id);
        meshLink->claimedToken = token;
    }
    bool all = std::none_of(links.begin(), links.end(), [](auto& l) { return l->state == LinkState::MeshOut; });
    if (all) FinishJoin();
}

void Session::Impl::OnRules(wire::Reader& in) {
    SessionRules received;
    received.maxPlayers = int32_t(in.U32());
    received.port = in.U16();
    // Later versions may say more; what is known is taken.
    if (!in.Ok() || received.maxPlayers < 0) return;
    std::lock_guard<std::mutex> lock(mu);
    rules = received;
}

void Session::Impl::OnMeshWelcome(Link* link, wire::Reader& in) {
    PlayerId id = in.U32();
    if (!in.AtEnd() || id != link->player) return FailJoin("a player of the session answered as another");
    link->state = LinkState::MeshReady;
    bool all = std::none_of(links.begin(), links.end(), [](auto& l) { return l->state == LinkState::MeshOut; });
    if (all) FinishJoin();
}

void Session::Impl::FinishJoin() {
    joining = false;
    inSession = true;
    std::vector<PlayerId> ids;
    for (auto& link : links) {
        if (link->state != LinkState::MeshReady) continue;
        link->state = LinkState::Member;
        if (link->player == hostId) SendControl(link.get(), wire::Writer(wire::kJoined));
    }
    {
        std::lock_guard<std::mutex> lock(mu);
        Player& me = players[localId];
        me.id = localId;
        me.name = localName;
        me.flags = kPlayerLocal;
        me.port = host->address.port;
        for (auto& [id, player] : players) {
            player.created = true;
            ids.push_back(id);
        }
    }
    enet_host_flush(host);
    for (PlayerId id : ids)
        if (id != localId) DeliverPlayer(MessageType::CreatePlayer, id);
    DeliverPlayer(MessageType::CreatePlayer, localId);
    Message complete;
    complete.type = MessageType::ConnectComplete;
    complete.succeeded = true;
    complete.data = reinterpret_cast<const uint8_t*>(joinReply.data());
    complete.size = joinReply.size();
    Deliver(complete);
    std::lock_guard<std::mutex> lock(mu);
    joinPending = false;
    joinOk = true;
    joinChanged.notify_all();
}

void Session::Impl::FailJoin(const std::string& reason) {
    joining = false;
    for (auto& link : links) DropLink(link.get(), wire::kReasonLeaving);
    {
        std::lock_guard<std::mutex> lock(mu);
        players.clear();
        localId = hostId = 0;
    }
    Message complete;
    complete.type = MessageType::ConnectComplete;
    complete.succeeded = false;
    Deliver(complete);
    std::lock_guard<std::mutex> lock(mu);
    joinPending = false;
    joinOk = false;
    joinReason = reason;
    joinChanged.notify_all();
}

// ---- leaving -------------------------------------------------------------------------------

void Session::Impl::OnLinkLost(Link* link, uint32_t reason) {
    if (joining && (link->state == LinkState::ToHost || link->state == LinkState::MeshOut ||
                    link->state == LinkState::MeshReady)) {
        link->state = LinkState::Closing;
        return FailJoin("the connection was lost");
    }
    PlayerId id = link->player;
    link->player = 0;
    if (id == 0 || !players.count(id)) return;
    bool wasHost = id == hostId;
    if (wasHost && reason == wire::kReasonRemoved) return Terminate();
    RemoveRemote(id, true);
    if (wasHost && inSession) MigrateHost(id);
}

void Session::Impl::RemoveRemote(PlayerId id, bool announce) {
    bool created = false;
    {
        std::lock_guard<std::mutex> lock(mu);
        auto it = players.find(id);
        if (it == players.end() || id == localId) return;
        created = it->second.created;
        players.erase(it);
    }
    if (Link* link = LinkOf(id)) link->player = 0;
    if (created && announce) DeliverPlayer(MessageType::DestroyPlayer, id);
}

void Session::Impl::MigrateHost(PlayerId leaving) {
    // Every peer knows the same players, so every peer picks the same one: the earliest
    // joined, which holds the smallest id.
    PlayerId next = 0;
    {
        std::lock_guard<std::mutex> lock(mu);
        for (auto& [id, player] : players)
            if (player.created && id != leaving) {
                next = id;
                break;
            }
        if (next == 0) return;
        hostId = next;
        players[next].flags |= kPlayerHost;
    }
    Message message;
    message.type = MessageType::HostMigrate;
    message.player = next;
    Deliver(message);
}

void Session::Impl::Terminate() {
    for (auto& link : links) DropLink(link.get(), wire::kReasonLeaving);
    std::vector<PlayerId> remote;
    PlayerId me;
    {
        std::lock_guard<std::mutex> lock(mu);
        for (auto& [id, player] : players)
            if (id != localId && player.created) remote.push_back(id);
        me = localId;
        players.clear();
        localId = hostId = 0;
    }
    inSession = false;
    ended = true;
    for (PlayerId id : remote) DeliverPlayer(MessageType::DestroyPlayer, id);
    if (me) DeliverPlayer(MessageType::DestroyPlayer, me);
    Message message;
    message.type = MessageType::TerminateSession;
    Deliver(message);
}

void Session::Impl::CheckDeadlines() {
    auto now = Clock::now();
    if (joining && now > joinDeadline) FailJoin("no answer in time");
    for (auto it = introductions.begin(); it != introductions.end();)
        it = now > it->second.deadline ? introductions.erase(it) : std::next(it);
    for (auto& link : links) {
        bool waiting = link->state == LinkState::AwaitHello || link->state == LinkState::Newcomer ||
                       link->state == LinkState::MeshIn;
        if (waiting && now > link->deadline) {
            PlayerId id = link->player;
            DropLink(link.get(), wire::kReasonProtocol);
            if (id) RemoveRemote(id, false);
        }
    }
}

void Session::Impl::SnapshotRoundTrips() {
    std::lock_guard<std::mutex> lock(mu);
    for (auto& link : links) {
        if (!link->player || !link->peer) continue;
        auto it = players.find(link->player);
        if (it != players.end()) it->second.roundTrip = link->peer->roundTripTime;
    }
}

// ---- helpers -------------------------------------------------------------------------------

Link* Session::Impl::NewLink(ENetPeer* peer, LinkState state, PlayerId player) {
    auto link = std::make_unique<Link>();
    link->peer = peer;
    link->state = state;
    link->player = player;
    link->deadline = Clock::now() + kHandshakeTimeout;
    peer->data = link.get();
    links.push_back(std::move(link));
    return links.back().get();
}

Link* Session::Impl::LinkOf(PlayerId id) {
    if (id == 0) return nullptr;
    for (auto& link : links)
        if (link->player == id && link->state != LinkState::Closing) return link.get();
    return nullptr;
}

void Session::Impl::DropLink(Link* link, uint32_t reason) {
    if (link->state == LinkState::Closing || !link->peer) return;
    link->state = LinkState::Closing;
    ENetPeer* peer = link->peer;
    bool connected = peer->state == ENET_PEER_STATE_CONNECTED || peer->state == ENET_PEER_STATE_DISCONNECT_LATER;
    enet_peer_disconnect(peer, reason);
    if (!connected) {
        // ENet resets a connection still being made at once, with no event to follow.
        peer->data = nullptr;
        link->peer = nullptr;
    }
}

void Session::Impl::SweepLinks() {
    links.erase(std::remove_if(links.begin(), links.end(), [](auto& l) { return l->peer == nullptr; }), links.end());
}

void Session::Impl::SendControl(Link* link, const wire::Writer& message) {
    if (!link->peer) return;
    const auto& bytes = message.Bytes();
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(link->peer, wire::kControlChannel, packet) != 0) enet_packet_destroy(packet);
}

void Session::Impl::AddPlayer(const Player& player) {
    maxSeenId = std::max(maxSeenId, player.id);
    std::lock_guard<std::mutex> lock(mu);
    players[player.id] = player;
}

// ---- the public face -----------------------------------------------------------------------

Session::Session(Handler handler) : impl_(std::make_unique<Impl>(std::move(handler))) {}

Session::~Session() { Close(); }

void Session::SetPeerInfo(const std::string& name) {
    bool announce = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        impl_->localName = name.substr(0, wire::kMaxName);
        auto it = impl_->players.find(impl_->localId);
        if (it != impl_->players.end()) {
            it->second.name = impl_->localName;
            announce = impl_->thread.joinable();
            Command command;
            command.kind = Command::Info;
            if (announce) impl_->commands.push_back(command);
        }
    }
    if (announce) impl_->Wake();
}

bool Session::GetPeerInfo(PlayerId player, PeerInfo* info) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    auto it = impl_->players.find(player);
    if (it == impl_->players.end() || !it->second.created) {
        os::SetLastError("no such player");
        return false;
    }
    info->name = it->second.name;
    info->flags = it->second.flags;
    if (player == impl_->hostId) info->flags |= kPlayerHost;
    return true;
}

bool Session::GetPeerAddress(PlayerId player, std::string* hostName, uint16_t* port) const {
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        auto it = impl_->players.find(player);
        if (it == impl_->players.end()) {
            os::SetLastError("no such player");
            return false;
        }
        if (player != impl_->localId) {
            *hostName = it->second.address;
            if (port) *port = it->second.port;
            return true;
        }
    }
    *hostName = GetLocalHostAddress();
    if (port) *port = LocalPort();
    return true;
}

std::string Session::GetLocalHostAddress() const {
    // The first address of an interface that is up and not the loopback one.
    std::string found = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
        ENetAddress address{};
        address.host = in->sin_addr.s_addr;
        found = Ip(address);
        break;
    }
    freeifaddrs(list);
    return found;
}

uint16_t Session::LocalPort() const { return impl_->host ? impl_->host->address.port : 0; }

PlayerId Session::LocalPlayer() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->localId;
}

PlayerId Session::HostPlayer() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->hostId;
}

SessionRules Session::Rules() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->rules;
}

bool Session::Host(const HostSettings& settings) {
    Impl& s = *impl_;
    if (s.host || s.ended) {
        os::SetLastError("the session is already in use");
        return false;
    }
    s.app = settings.app;
    s.sessionName = settings.sessionName.substr(0, wire::kMaxName);
    s.rules.maxPlayers = settings.maxPlayers < 0 ? 0 : settings.maxPlayers;
    for (size_t i = 0; i < s.instance.size(); i += 8) {
        uint64_t word = RandomWord();
        std::memcpy(s.instance.data() + i, &word, 8);
    }
    s.inSession = true;
    Player me;
    me.id = 1;
    me.flags = kPlayerLocal | kPlayerHost;
    me.created = true;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        me.name = s.localName;
        s.localId = s.hostId = me.id;
    }
    s.AddPlayer(me);  // before the service thread starts, which owns the table after
    if (!s.Start(settings.port)) {
        std::lock_guard<std::mutex> lock(s.mu);
        s.players.clear();
        s.localId = s.hostId = 0;
        s.inSession = false;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(s.mu);
        s.players[me.id].port = s.host->address.port;
        s.rules.port = s.host->address.port;
    }
    s.DeliverPlayer(MessageType::CreatePlayer, me.id);
    return true;
}

bool Session::Connect(const AppId& app, const std::string& hostName, uint16_t port, uint32_t timeoutMs) {
    Impl& s = *impl_;
    if (s.ended || s.inSession) {
        os::SetLastError("the session is already in use");
        return false;
    }
    Command command;
    command.kind = Command::Connect;
    command.app = app;
    if (enet_address_set_host(&command.address, hostName.c_str()) != 0) {
        os::SetLastError("cannot resolve '" + hostName + "'");
        return false;
    }
    command.address.port = port;
    command.deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!s.host && !s.Start(0)) return false;
    std::unique_lock<std::mutex> lock(s.mu);
    if (s.joinPending) {
        os::SetLastError("already joining");
        return false;
    }
    s.joinPending = true;
    s.commands.push_back(command);
    s.Wake();
    // The service thread always answers by the deadline; the margin only guards a stall.
    s.joinChanged.wait_until(lock, command.deadline + 2s, [&] { return !s.joinPending; });
    if (s.joinPending || !s.joinOk) {
        os::SetLastError(s.joinPending ? "no answer in time" : s.joinReason);
        return false;
    }
    return true;
}

bool Session::EnumHosts(const AppId& app, const std::string& address, uint16_t port, const DiscoverySettings& how) {
    return discovery::Enumerate(app, address.empty() ? how.address : address, port, how,
                                [&](const discovery::Answer& answer) {
                                    Message message;
                                    message.type = MessageType::EnumHostsResponse;
                                    message.address = answer.address;
                                    message.port = answer.port;
                                    message.sessionName = answer.sessionName;
                                    message.instance = answer.instance;
                                    impl_->Deliver(message);
                                });
}

bool Session::SendTo(PlayerId player, const void* data, size_t size, SendMode mode) {
    Impl& s = *impl_;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        auto it = s.players.find(player);
        if (!s.thread.joinable() || it == s.players.end() || !it->second.created || player == s.localId) {
            os::SetLastError("no such player");
            return false;
        }
        if (size > kMaxMessageBytes) {
            os::SetLastError("a message of " + std::to_string(size) + " bytes is more than the " +
                             std::to_string(kMaxMessageBytes) + " one send may carry");
            return false;
        }
        Command command;
        command.kind = Command::Send;
        command.player = player;
        command.mode = mode;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        command.bytes.assign(bytes, bytes + size);
        s.commands.push_back(std::move(command));
    }
    s.Wake();
    return true;
}

bool Session::DestroyPeer(PlayerId player) {
    Impl& s = *impl_;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        if (s.localId == 0 || s.localId != s.hostId) {
            os::SetLastError("only the session host removes players");
            return false;
        }
        auto it = s.players.find(player);
        if (it == s.players.end() || player == s.localId) {
            os::SetLastError("no such player");
            return false;
        }
        Command command;
        command.kind = Command::Destroy;
        command.player = player;
        s.commands.push_back(command);
    }
    s.Wake();
    return true;
}

bool Session::GetRoundTrip(PlayerId player, uint32_t* milliseconds) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    auto it = impl_->players.find(player);
    if (it == impl_->players.end() || player == impl_->localId) {
        os::SetLastError("no such player");
        return false;
    }
    uint32_t forced = gRoundTripOverride;
    *milliseconds = forced ? forced : it->second.roundTrip;
    return true;
}

void test::Vanish(Session& session) {
    session.impl_->vanish = true;
    session.Close();
}

void test::Stall(Session& session, uint32_t milliseconds) {
    session.impl_->stallMs = milliseconds;
    session.impl_->Wake();
}

void Session::Close() {
    Impl& s = *impl_;
    if (s.thread.joinable()) {
        s.stopping = true;
        s.Wake();
        s.thread.join();
    }
    std::vector<PlayerId> remote;
    PlayerId me = 0;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        for (auto& [id, player] : s.players)
            if (id != s.localId && player.created) remote.push_back(id);
        me = s.localId;
        s.players.clear();
        s.localId = s.hostId = 0;
    }
    s.inSession = false;
    if (s.host) s.ended = true;
    for (PlayerId id : remote) s.DeliverPlayer(MessageType::DestroyPlayer, id);
    if (me) s.DeliverPlayer(MessageType::DestroyPlayer, me);
    if (s.host) {
        enet_host_destroy(s.host);
        s.host = nullptr;
    }
    if (s.wakeFd >= 0) {
        close(s.wakeFd);
        s.wakeFd = -1;
    }
}

}  // namespace peer
