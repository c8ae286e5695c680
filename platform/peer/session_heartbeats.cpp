#include "platform/peer/session_impl.h"

#include <algorithm>

// Heartbeats and silence: every connection hears from the other end several times a
// second, and one that falls silent for too long is given up on as lost.
namespace peer {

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
    // A connection the other end is still opening has no link yet; its handshake is resent
    // as briskly, or a few lost datagrams would hold it up for many seconds.
    for (size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* peer = &host->peers[i];
        if (!peer->data && peer->state != ENET_PEER_STATE_DISCONNECTED) BoundRetries(peer);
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

void Session::Impl::BoundRetries(ENetPeer* peer) {
    ENetList* sent = &peer->sentReliableCommands;
    if (enet_list_empty(sent)) return;
    const enet_uint32 longest =
        std::clamp<enet_uint32>(3 * peer->roundTripTime, kShortestRetryBoundMs, kLongestRetryBoundMs);
    for (ENetListIterator it = enet_list_begin(sent); it != enet_list_end(sent); it = enet_list_next(it)) {
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
        if (command->roundTripTimeout > longest) command->roundTripTimeout = longest;
    }
    // ENet looks again only at its next timeout, which may lie past the shortened one.
    auto* first = reinterpret_cast<ENetOutgoingCommand*>(enet_list_front(sent));
    enet_uint32 due = first->sentTime + first->roundTripTimeout;
    if (int32_t(due - peer->nextTimeout) < 0) peer->nextTimeout = due;  // wrapping millisecond clock
}

}  // namespace peer
