/*
 * Keeps the shared player, local-player and session tables in step with the session service's
 * messages, which arrive on the service's own thread through HandleNetMessage. Each case takes
 * gNet.lock only around its table changes, and calls back into the session for peer info, address
 * or round trip are made before the lock is taken. Newcomers fill free slots of the fixed player
 * table and departing players clear theirs. A received packet replaces that player's texts,
 * vectors, matrices and data. The round trip measured on a ping-carrying packet retunes how often
 * the frame's packet goes to that player.
 */
#include <cstring>
#include <string>

#include "engine/net/net_internal.h"
#include "engine/net/net_packet.h"
#include "engine/net/net_state.h"

namespace {

// Only active slots are searched, and a cleared slot has active 0, so it never matches. The caller
// must hold the lock.
NetPlayer* PlayerById(NetState& n, uint32_t id) {
    for (NetPlayer& p : n.players)
        if (p.active && p.playerId == id) return &p;
    return nullptr;
}

// The interval for a round trip of t seconds: the smallest step that still covers it;
// above a second the interval stays as it was.
void AdaptSendInterval(NetPlayer& p, double t) {
    // Example: t = 0.2 s fails the 0.05 and 0.1 limits and passes 0.33, so the interval becomes
    // 0.33 s. A t of 1.5 s passes no limit and leaves the interval as it was.
    static const float kSteps[] = {0.05f, 0.1f, 0.33f, 0.66f, 1.0f};
    static const double kLimits[] = {0.05, 0.1, 0.33, 0.66, 1.0};
    for (int i = 0; i < 5; ++i)
        if (t <= kLimits[i]) {
            p.sendInterval = kSteps[i];
            return;
        }
}

void OnCreatePlayer(NetState& n, peer::Message& m) {
    peer::PeerInfo info;
    std::string address;
    // Peer info and address are fetched before the lock, keeping the rule that no session call is
    // made while it is held. When the info cannot be read, the message is ignored.
    if (!n.session->GetPeerInfo(m.player, &info)) return;
    n.session->GetPeerAddress(m.player, &address);

    std::lock_guard<std::mutex> lock(n.lock);
    // The local player never takes a slot in the remote table. Its record copies the name stored
    // by SetLocalName and the address reported for it.
    if (info.flags & peer::kPlayerLocal) {
        NetLocalPlayer& me = n.local;
        me.registered = 1;
        me.isHost = (info.flags & peer::kPlayerHost) ? 1 : 0;
        me.playerId = m.player;
        std::memcpy(me.name, n.localName, sizeof me.name);
        CopyNetName(me.hostName, sizeof me.hostName, address.c_str());
        return;
    }
    // A full table or a repeated create for a known id is ignored, so playerCount stays within
    // kMaxNetPlayers and one id holds at most one slot.
    if (n.playerCount >= kMaxNetPlayers || PlayerById(n, m.player)) return;
    for (NetPlayer& p : n.players) {
        if (p.active) continue;
        // Resetting the slot first gives the newcomer the default intervals and empty buffers, not
        // what the previous occupant left.
        p = NetPlayer{};
        p.active = 1;
        p.isHost = (info.flags & peer::kPlayerHost) ? 1 : 0;
        p.playerId = m.player;
        // The host's name arrives with the connect reply instead.
        if (info.flags == 0) CopyNetName(p.name, sizeof p.name, info.name.c_str());
        CopyNetName(p.hostName, sizeof p.hostName, address.c_str());
        ++n.playerCount;
        return;
    }
}

void OnReceive(NetState& n, peer::Message& m) {
    NetPacketContents contents;
    // A packet that does not parse is dropped before any state changes.
    if (!ReadNetPacket(m.data, m.size, &contents)) return;
    uint32_t roundTripMs = 0;
    // The round trip is asked for only when the packet carried a ping, and before the lock is
    // taken.
    bool haveRoundTrip = contents.ping && n.session->GetRoundTrip(m.player, &roundTripMs);

    std::lock_guard<std::mutex> lock(n.lock);
    NetPlayer* p = PlayerById(n, m.player);
    if (!p) return;
    // Texts are replaced, so a packet without texts empties the list. sinceClear restarts only
    // when new texts arrive, which gives them a full clearInterval before UpdateNetwork clears
    // them.
    p->texts.clear();
    for (const std::string& text : contents.texts) p->texts.emplace_back(text.c_str());
    if (!contents.texts.empty()) p->sinceClear = 0.0f;
    // Vectors, matrices and data are replaced by each packet, so only the latest packet's items
    // can be read. A packet without data sets hasData false and leaves data empty.
    p->vectors = std::move(contents.vectors);
    p->matrices = std::move(contents.matrices);
    p->hasData = contents.hasData;
    p->data = std::move(contents.data);
    // Example: 80 ms becomes 0.08 s, which selects the 0.1 s step.
    if (haveRoundTrip) AdaptSendInterval(*p, roundTripMs / 1000.0);
}

}  // namespace

void HandleNetMessage(peer::Message& m) {
    NetState& n = gNet;
    switch (m.type) {
    case peer::MessageType::ConnectComplete: {
        if (!m.succeeded) return;
        // The host's name, as it sent it: cut at its terminator, never past the bytes.
        std::string name = m.data ? std::string(reinterpret_cast<const char*>(m.data), m.size) : std::string();
        name.resize(strnlen(name.c_str(), name.size()));
        std::lock_guard<std::mutex> lock(n.lock);
        // The name goes to the first active host slot. When no active host is in the table yet,
        // nothing is stored.
        for (NetPlayer& p : n.players)
            if (p.active && p.isHost) {
                CopyNetName(p.name, sizeof p.name, name.c_str());
                break;
            }
        return;
    }
    case peer::MessageType::CreatePlayer: return OnCreatePlayer(n, m);
    case peer::MessageType::DestroyPlayer: {
        std::lock_guard<std::mutex> lock(n.lock);
        // A remote player frees its slot and its count. Failing that, a matching local player has
        // its record reset, so IsLocalPlayerHost then reports false.
        if (NetPlayer* p = PlayerById(n, m.player)) {
            *p = NetPlayer{};
            --n.playerCount;
        } else if (n.local.registered && n.local.playerId == m.player) {
            n.local = NetLocalPlayer{};
        }
        return;
    }
    case peer::MessageType::EnumHostsResponse: {
        std::lock_guard<std::mutex> lock(n.lock);
        // Repeated answers from the same session instance are ignored. Once kMaxNetSessions are
        // stored, further sessions are not kept.
        for (const NetSession& s : n.sessions)
            if (std::memcmp(s.instance, m.instance.data(), sizeof s.instance) == 0) return;
        if (n.sessions.size() >= kMaxNetSessions) return;
        NetSession s;
        CopyNetName(s.hostName, sizeof s.hostName, m.address.c_str());
        CopyNetName(s.sessionName, sizeof s.sessionName, m.sessionName.c_str());
        s.port = m.port;
        std::memcpy(s.instance, m.instance.data(), sizeof s.instance);
        n.sessions.push_back(s);
        return;
    }
    case peer::MessageType::HostMigrate: {
        std::lock_guard<std::mutex> lock(n.lock);
        // The new host is marked, while the previous host's flag is left as it is.
        if (NetPlayer* p = PlayerById(n, m.player)) p->isHost = 1;
        if (n.local.registered && n.local.playerId == m.player) n.local.isHost = 1;
        return;
    }
    case peer::MessageType::IndicateConnect: {
        std::lock_guard<std::mutex> lock(n.lock);
        // A newcomer the table has no room for is turned away rather than left unseen.
        m.refuse = n.playerCount >= kMaxNetPlayers;
        // The reply carries the local name up to its terminator plus one NUL, so it goes out
        // terminated.
        m.reply.assign(n.localName, strnlen(n.localName, sizeof n.localName));
        m.reply.push_back('\0');
        return;
    }
    case peer::MessageType::PeerInfo: {
        peer::PeerInfo info;
        // The renamed player's info is read outside the lock and copied in under it.
        if (!n.session->GetPeerInfo(m.player, &info)) return;
        std::lock_guard<std::mutex> lock(n.lock);
        if (NetPlayer* p = PlayerById(n, m.player)) CopyNetName(p->name, sizeof p->name, info.name.c_str());
        return;
    }
    case peer::MessageType::Receive: return OnReceive(n, m);
    // Nothing in the tables changes here, because ShutdownNetwork clears them.
    case peer::MessageType::TerminateSession: return;
    }
}
