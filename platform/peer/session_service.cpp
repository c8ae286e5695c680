/*
 * Runs a session's service thread, which alone drives the ENet host. Start opens the UDP socket
 * and an eventfd and starts Run, which loops until stopping: it applies commands queued by other
 * threads, drains ENet's events, judges silence and deadlines, sweeps dead links, records round
 * trips, sends heartbeats, serves the discovery port, then sleeps in poll on the socket, the
 * eventfd and the discovery socket. Datagrams that are not ENet's reach OnRawDatagram through
 * ENet's intercept hook, which finds its session through a thread-local. Each link is owned by the
 * links vector and tied to its ENet peer through peer->data; a link whose peer is cleared is freed
 * by SweepLinks. Control messages are handled only in the link states that allow them.
 */
#include "platform/peer/session_impl.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/os/last_error.h"
#include "platform/peer/discovery.h"
#include "platform/peer/enet_library.h"

// The service thread: its loop, the commands from other threads, ENet's events and the
// session's control messages, and the datagrams beside ENet's (discovery, heartbeats).
namespace peer {

using namespace std::chrono_literals;

namespace {

// The session whose service thread this is, for ENet's receive hook.
thread_local Session::Impl* tServicing = nullptr;

}  // namespace

std::string Ip(const ENetAddress& address) {
    char text[64] = {};
    // Sixty-four bytes is ample for dotted IPv4 text.
    enet_address_get_host_ip(&address, text, sizeof text);
    return text;
}

// Two draws from one shared random_device, the first shifted into the high half; the lock is
// needed because the device is shared by every thread that calls this.
uint64_t RandomWord() {
    static std::mutex m;
    static std::random_device device;
    std::lock_guard<std::mutex> lock(m);
    return (uint64_t(device()) << 32) ^ device();
}

bool Session::Impl::Start(uint16_t port) {
    if (!EnsureEnet()) return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // Cleared so that a stale errno is not reported as the reason ENet failed.
    errno = 0;
    // The zero bandwidth arguments leave ENet's incoming and outgoing bandwidth unlimited.
    host = enet_host_create(&address, kMaxConnections, wire::kChannelCount, 0, 0);
    if (!host) {
        os::SetLastError("cannot open UDP port " + std::to_string(port) + ": " +
                         (errno ? std::strerror(errno) : "ENet refused"));
        return false;
    }
    // Caps the size of incoming packets ENet will accept.
    host->maximumPacketSize = kMaxMessageBytes;
    // Wake adds to this counter and the loop's poll wakes on it, so commands do not wait out the
    // poll timeout.
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        os::SetLastError(std::string("cannot make the service wake-up: ") + std::strerror(errno));
        enet_host_destroy(host);
        host = nullptr;
        return false;
    }
    // Started last: from here on the host, the eventfd and the links belong to the service thread.
    thread = std::thread([this] { Run(); });
    return true;
}

void Session::Impl::Wake() {
    if (wakeFd >= 0) {
        uint64_t one = 1;
        // The result is ignored: a counter already nonzero still wakes the poll.
        [[maybe_unused]] ssize_t n = write(wakeFd, &one, sizeof one);
    }
}

void Session::Impl::Run() {
    // Set before the hook goes in; the hook is captureless, so it can only find its session
    // through this thread-local.
    tServicing = this;
    // Datagrams that are not ENet's (discovery requests, heartbeats) arrive on the session
    // socket too and are taken here; on a test network, every datagram passes its loss and
    // delay first.
    host->intercept = [](ENetHost* h, ENetEvent*) -> int {
        Impl* self = tServicing;
        if (!self) return 0;
        // Returning 1 tells ENet the datagram is consumed, 0 lets ENet process it. A tick datagram
        // releases held traffic; any other datagram may be held back for simulated delay or loss.
        if (self->conditioned.IsTick(h)) {
            if (!self->conditioned.Release(h)) return 1;
        } else if (self->conditioned.Hold(h)) {
            return 1;
        }
        return self->OnRawDatagram(h) ? 1 : 0;
    };
    lastLoop = Clock::now();
    while (!stopping) {
        // A requested stall is served once; exchange clears it so it is not repeated.
        if (uint32_t ms = stallMs.exchange(0)) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        auto now = Clock::now();
        // After a pause longer than kServiceStall, such as 700 ms, every link counts as just
        // heard, so CheckSilence does not drop players for silence this loop could not have heard.
        if (now - lastLoop > kServiceStall)
            for (auto& link : links) link->lastHeard = now;
        RunCommands();
        ENetEvent event;
        // Non-blocking reads, capped at 4096 events per pass so that a flood cannot keep timers,
        // commands and heartbeats from running.
        for (int i = 0; i < 4096; ++i) {
            int result = enet_host_service(host, &event, 0);
            if (result <= 0) break;
            HandleEvent(event);
        }
        // Checks run after the events, and SweepLinks after them, so links they detached are freed
        // in the same pass; the flush sends whatever this pass queued.
        CheckSilence();
        CheckDeadlines();
        SweepLinks();
        SnapshotRoundTrips();
        SendHeartbeats();
        ServeDiscoveryPort();
        conditioned.SendTicks(host);
        enet_host_flush(host);
        pollfd fds[3] = {{host->socket, POLLIN, 0}, {wakeFd, POLLIN, 0}, {discoverySocket, POLLIN, 0}};
        // The discovery socket is polled only while open; the link conditioner may shorten the
        // wait for traffic it holds.
        poll(fds, discoverySocket != ENET_SOCKET_NULL ? 3 : 2, conditioned.WaitMs(kServiceWaitMs));
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            // Reading resets the eventfd counter so the next poll blocks again.
            [[maybe_unused]] ssize_t n = read(wakeFd, &count, sizeof count);
        }
        // Taken after poll, so only time spent outside the wait counts as a stall.
        lastLoop = Clock::now();
    }
    CloseDiscoveryPort();
    // Clearing peer->data keeps any later ENet event from reaching a freed Link.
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

// Returns true when the datagram is consumed here. Discovery requests are always consumed but
// answered only by the host; heartbeats are consumed even when no link matches, and everything
// else is left to ENet.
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
        // A heartbeat counts only when both its connection id and its source address match the
        // peer.
        if (peer && peer->connectID == connectId && peer->address.host == h->receivedAddress.host &&
            peer->address.port == h->receivedAddress.port) {
            link->lastHeard = Clock::now();
            // The other end's first one may have come before its connection was ours to
            // match (it connected to us); one back at once makes sure it hears ours.
            if (!link->heartbeats) {
                SendHeartbeat(peer);
                // From the first heartbeat on, silence is judged by heartbeats, so ENet's own
                // timeout is stretched to kEnetGiveUpMs.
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

void Session::Impl::ServeDiscoveryPort() {
    // A new host still bound elsewhere tries to take the port the session was joined at. For
    // example, joined at 7000 and bound at 7003, it retries 7000 every second until the old host
    // lets go; when no longer hosting, the port is closed.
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
    // At most 64 datagrams per pass, each read into 64 bytes, so this port cannot starve the loop.
    uint8_t buffer[64];
    for (int i = 0; i < 64; ++i) {
        ENetAddress from{};
        ENetBuffer in{buffer, sizeof buffer};
        int got = enet_socket_receive(discoverySocket, &from, &in, 1);
        if (got == -2) continue;  // too long to be a request
        // Zero or less means nothing waiting or a failed read; either ends this pass.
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
        // Swapping keeps mu held only briefly, and the commands then run, handler calls included,
        // without it.
        batch.swap(commands);
    }
    for (Command& command : batch) {
        switch (command.kind) {
        case Command::Send: {
            Link* link = LinkOf(command.player);
            // Sends only to a Member connection; other commands for the player are dropped
            // silently.
            if (!link || link->state != LinkState::Member) break;
            bool reliable = command.mode == SendMode::Reliable;
            ENetPacket* packet = enet_packet_create(command.bytes.data(), command.bytes.size(),
                                                    reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
            // ENet takes the packet only when the send succeeds, so a refused packet is freed
            // here.
            if (packet &&
                enet_peer_send(link->peer, reliable ? wire::kReliableChannel : wire::kUnreliableChannel, packet) != 0)
                enet_packet_destroy(packet);
            break;
        }
        case Command::Destroy: {
            Link* link = LinkOf(command.player);
            // Only the host removes players, and only one with an open connection. The others are
            // told first; the removed peer sees its host connection end with kReasonRemoved, which
            // ends its session.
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
            // Our current name goes to every member, which updates its record in OnPeerInfo.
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

// Asks every open connection to disconnect, then serves ENet for up to kLeaveWait so the requests
// go out and confirmations come back; packets received meanwhile are discarded.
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
            // A confirmed disconnect detaches its link, which SweepLinks then frees.
            static_cast<Link*>(event.peer->data)->peer = nullptr;
            event.peer->data = nullptr;
            SweepLinks();
        }
    }
    // Links still unconfirmed are detached from their peers before being freed, so no event can
    // reach them.
    for (auto& link : links)
        if (link->peer) link->peer->data = nullptr;
    links.clear();
}

void Session::Impl::HandleEvent(ENetEvent& event) {
    Link* link = static_cast<Link*>(event.peer->data);
    // Any event from a known connection counts as hearing from it.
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
            // An incoming connection must say who it is before NewLink's deadline, or
            // CheckDeadlines drops it.
            NewLink(event.peer, LinkState::AwaitHello, 0)->lastHeard = Clock::now();
        }
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        if (link) {
            // Detached before OnLinkLost, so that it cannot send on or drop a peer that is already
            // gone; the link is then freed.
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
        // Freed after delivery, so message data handed to the handler is valid only during the
        // call.
        enet_packet_destroy(event.packet);
        break;
    case ENET_EVENT_TYPE_NONE: break;
    }
}

void Session::Impl::OnData(Link* link, const uint8_t* data, size_t size, uint8_t channel) {
    // Application bytes count only from a connection proved to be that player's own.
    if (link->state != LinkState::Member) return;
    auto it = players.find(link->player);
    // Data from a player not yet announced to the handler is dropped.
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
    // The first byte picks the kind; each kind is taken only in the link states checked below.
    uint8_t kind = in.U8();
    switch (kind) {
    case wire::kHello:
        if (link->state != LinkState::AwaitHello) break;
        // While another newcomer is pending, the hello is kept without its kind byte and its
        // deadline extended; AnswerParkedHello replays it later.
        if (inSession && LocalIsHost() && NewcomerPending()) {
            link->parkedHello.assign(data + 1, data + size);
            link->deadline = Clock::now() + 2 * kHandshakeTimeout;
            return;
        }
        return OnHello(link, in);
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
            // The refusal code becomes the text FailJoin stores as the join's reason.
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
        // Accepted from the host's connection during MeshReady too, since the rules follow the
        // accept before FinishJoin makes it a Member.
        if ((link->state == LinkState::MeshReady || link->state == LinkState::Member) && link->player != 0 &&
            link->player == hostId)
            return OnRules(in);
        break;
    }
    // A message out of place: a connection not yet proved is dropped; a member's is ignored.
    if (link->state == LinkState::AwaitHello) DropLink(link, wire::kReasonProtocol);
}

void Session::Impl::OnRemoved(wire::Reader& in) {
    PlayerId id = in.U32();
    // Accepted only from the host. A malformed notice is ignored.
    if (!in.AtEnd() || id == localId) return;  // our own removal comes as the host's disconnect
    if (Link* link = LinkOf(id)) DropLink(link, wire::kReasonRemoved);
    RemoveRemote(id, true);
}

// Only a member's own connection can rename its player; the handler is told afterwards, without
// mu.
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

void Session::Impl::SnapshotRoundTrips() {
    // Copies ENet's round-trip times into the player records under mu, where other threads can
    // read them.
    std::lock_guard<std::mutex> lock(mu);
    for (auto& link : links) {
        if (!link->player || !link->peer) continue;
        auto it = players.find(link->player);
        if (it != players.end()) it->second.roundTrip = link->peer->roundTripTime;
    }
}

// Links are held by unique_ptr, so the pointer left in peer->data stays valid until SweepLinks or
// a clear frees it; the default deadline is one handshake timeout, which callers may extend.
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

// A Closing link does not count, so a player whose connection is closing has none.
Link* Session::Impl::LinkOf(PlayerId id) {
    if (id == 0) return nullptr;
    for (auto& link : links)
        if (link->player == id && link->state != LinkState::Closing) return link.get();
    return nullptr;
}

void Session::Impl::DropLink(Link* link, uint32_t reason) {
    // A second call on the same link does nothing.
    if (link->state == LinkState::Closing || !link->peer) return;
    link->state = LinkState::Closing;
    ENetPeer* peer = link->peer;
    // A connected peer will produce a DISCONNECT event, which detaches the link later.
    bool connected = peer->state == ENET_PEER_STATE_CONNECTED || peer->state == ENET_PEER_STATE_DISCONNECT_LATER;
    enet_peer_disconnect(peer, reason);
    if (!connected) {
        // ENet resets a connection still being made at once, with no event to follow.
        peer->data = nullptr;
        link->peer = nullptr;
    }
}

// Frees every link whose peer was detached; a Link pointer to one of them must not be used
// afterwards.
void Session::Impl::SweepLinks() {
    links.erase(std::remove_if(links.begin(), links.end(), [](auto& l) { return l->peer == nullptr; }), links.end());
}

// Control messages go reliably on their own channel; a detached link sends nothing, and a packet
// ENet refuses is freed here.
void Session::Impl::SendControl(Link* link, const wire::Writer& message) {
    if (!link->peer) return;
    const auto& bytes = message.Bytes();
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(link->peer, wire::kControlChannel, packet) != 0) enet_packet_destroy(packet);
}

// maxSeenId is the service thread's own, so it is raised outside mu; a record with the same id is
// replaced.
void Session::Impl::AddPlayer(const Player& player) {
    maxSeenId = std::max(maxSeenId, player.id);
    std::lock_guard<std::mutex> lock(mu);
    players[player.id] = player;
}

}  // namespace peer
