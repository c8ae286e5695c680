/*
 * Sends data to remote players. The Queue functions add items to the frame's one packet in
 * gNet.packet, kept within the transport's message limit. UpdateNetwork sends that packet to each
 * player whose send interval has run out, then empties it. Direct sends of texts and pings build
 * their own packet and go reliably at once. UpdateNetwork also pings every player on the ping
 * interval, ages texts and asks the session to remove a player whose sinceSend passes the drop
 * limit. Table state is read and updated under the lock, and the network calls are made after it
 * is released.
 */
#include <array>
#include <string>

#include "engine/frame/timing.h"
#include "engine/net/net_internal.h"
#include "engine/net/net_packet.h"
#include "engine/net/net_state.h"
#include "engine/net/network.h"
#include "platform/os/last_error.h"

namespace {

// In seconds, compared against a player's sinceSend.
constexpr float kDropAfterSeconds = 20.0f;

// The session id of the index-th active player, or 0.
uint32_t PlayerIdOf(int32_t player) {
    std::lock_guard<std::mutex> lock(gNet.lock);
    NetPlayer* p = ActiveNetPlayer(player);
    // 0 stands for no such player, and SendPacket refuses it.
    return p ? p->playerId : 0;
}

// False, with the reason kept for GetNetworkError, when the packet cannot go.
bool SendPacket(uint32_t playerId, const std::vector<uint8_t>& packet, peer::SendMode mode) {
    peer::Session* session = gNet.session;
    if (!session || !playerId) {
        os::SetLastError(session ? "no such player" : "no network session");
        return false;
    }
    return session->SendTo(playerId, packet.data(), packet.size(), mode);
}

// The frame's packet takes an item only while it stays small enough to be sent; an item
// that would not fit is refused, with the reason kept, and the rest still goes.
bool PacketHasRoom(size_t itemSize) {
    if (!gNet.initialised) {
        os::SetLastError("no network session: nothing is queued");
        return false;
    }
    // An empty packet counts its header too, so a first 260-byte text needs 268 bytes within the
    // limit.
    if (NetItemFits(gNet.packet.size(), itemSize, peer::kMaxMessageBytes)) return true;
    os::SetLastError("no room for an item of " + std::to_string(itemSize) + " bytes in the frame's packet of " +
                     std::to_string(gNet.packet.size()) + " bytes: a packet carries at most " +
                     std::to_string(peer::kMaxMessageBytes));
    return false;
}

const std::vector<uint8_t>& PingPacket() {
    // Built once on first use as 44 bytes (an 8-byte header and a 36-byte ping) and shared by
    // every ping send.
    static const std::vector<uint8_t> packet = [] {
        std::vector<uint8_t> p;
        AppendNetPing(p);
        return p;
    }();
    return packet;
}

std::vector<uint8_t> TextPacket(const String& text) {
    std::vector<uint8_t> packet;
    AppendNetText(packet, text.Text());
    return packet;
}

}  // namespace

// Queued items wait for the next UpdateNetwork; without a network nothing is kept.
void QueueText(const String& text) {
    // A refused item leaves the packet unchanged.
    if (PacketHasRoom(kNetTextSize)) AppendNetText(gNet.packet, text.Text());
}

void QueueVector(float x, float y, float z) { QueueVector(NetVector{x, y, z}); }

void QueueVector(const NetVector& vector) {
    if (PacketHasRoom(kNetVectorSize)) AppendNetVector(gNet.packet, vector);
}

void QueueMatrix(const float values[16]) {
    if (!values) {
        os::SetLastError("no matrix to queue");
        return;
    }
    if (!PacketHasRoom(kNetMatrixSize)) return;
    NetMatrix m;
    for (int i = 0; i < 16; ++i) m.m[i] = values[i];
    AppendNetMatrix(gNet.packet, m);
}

void QueueData(const void* bytes, int32_t length) {
    // A negative length, or null bytes with a positive length, is refused. A length of 0 with null
    // bytes queues an empty data block.
    if (length < 0 || (!bytes && length > 0)) {
        os::SetLastError("no data block of " + std::to_string(length) + " bytes to queue");
        return;
    }
    // Example: 100 bytes need an item of 108.
    if (PacketHasRoom(kNetDataHeaderSize + size_t(length))) AppendNetData(gNet.packet, bytes, uint32_t(length));
}

bool SendText(int32_t player, const String& text) {
    return SendPacket(PlayerIdOf(player), TextPacket(text), peer::SendMode::Reliable);
}

bool SendTextToAll(const String& text) {
    // Ids are copied under the lock so the sends can run without it. Unused entries stay 0 and are
    // skipped.
    std::array<uint32_t, kMaxNetPlayers> ids{};
    {
        std::lock_guard<std::mutex> lock(gNet.lock);
        size_t k = 0;
        for (const NetPlayer& p : gNet.players)
            if (p.active) ids[k++] = p.playerId;
    }
    std::vector<uint8_t> packet = TextPacket(text);
    bool all = true;
    for (uint32_t id : ids)
        if (id) all = SendPacket(id, packet, peer::SendMode::Reliable) && all;
    return all;
}

bool SendPing(int32_t player) { return SendPacket(PlayerIdOf(player), PingPacket(), peer::SendMode::Reliable); }

void UpdateNetwork() {
    NetState& n = gNet;
    if (!n.initialised) return;
    // The time since the previous step, on the engine's clock, so that the frame pacing's
    // own GetFrameTime readings are left alone.
    const double now = Timer(kTimerAbsoluteTime);
    // A clock reading that has not advanced gives dt 0.
    const float dt = now > n.lastUpdate ? float(now - n.lastUpdate) : 0.0f;
    n.lastUpdate = now;

    bool pingAll = false;
    n.pingTimer += dt;
    // Example: with an interval of 10 s, the timer passes 10 and every player is pinged this step,
    // then the count starts again from 0.
    if (n.pingTimer > n.pingInterval) {
        pingAll = true;
        n.pingTimer = 0.0f;
    }

    struct Due {
        uint32_t id = 0;
        bool drop = false;
        bool send = false;
    };
    std::array<Due, kMaxNetPlayers> due{};
    {
        std::lock_guard<std::mutex> lock(n.lock);
        for (int32_t i = 0; i < kMaxNetPlayers; ++i) {
            NetPlayer& p = n.players[i];
            if (!p.active) continue;
            due[i].id = p.playerId;
            p.sinceSend += dt;
            p.sinceClear += dt;
            // Dropping is judged on sinceSend before it can be reset below.
            due[i].drop = p.sinceSend > kDropAfterSeconds;
            if (p.sinceClear > p.clearInterval) {
                p.sinceClear = 0.0f;
                p.texts.clear();
            }
            // Example: with a 0.33 s interval and steps of about 0.0167 s, sinceSend first exceeds
            // 0.33 on the 20th step.
            if (p.sinceSend > p.sendInterval) {
                due[i].send = true;
                p.sinceSend = 0.0f;
            }
        }
    }
    // The network calls, with the lock released.
    for (const Due& d : due) {
        if (!d.id) continue;
        if (pingAll) SendPacket(d.id, PingPacket(), peer::SendMode::Reliable);
        if (d.drop) n.session->DestroyPeer(d.id);
        // The frame's packet goes unreliable-sequenced, and an empty packet is not sent.
        if (d.send && !n.packet.empty()) SendPacket(d.id, n.packet, peer::SendMode::UnreliableSequenced);
    }
    // The packet is emptied every step, so items queued when no player was due are discarded.
    n.packet.clear();
}
