/*
 * Reads remote players for the game. Each accessor takes gNet.lock, finds the index-th active
 * player in table order through ActiveNetPlayer, and returns one field by value. A fixed "none"
 * value comes back when the player or the item index is out of range. Indices count active players
 * only, so they shift when an earlier player leaves.
 */
#include <cmath>
#include <limits>

#include "engine/net/net_internal.h"
#include "engine/net/net_state.h"
#include "engine/net/network.h"

NetPlayer* ActiveNetPlayer(int32_t index) {
    if (index < 0) return nullptr;
    for (NetPlayer& p : gNet.players)
        if (p.active && index-- == 0) return &p;
    return nullptr;
}

namespace {

// Runs `read` on the player under the lock, or gives `none`.
template <class T, class F>
T ReadPlayer(int32_t player, T none, F read) {
    std::lock_guard<std::mutex> lock(gNet.lock);
    NetPlayer* p = ActiveNetPlayer(player);
    // The result is built while the lock is held, and returned by value.
    return p ? read(*p) : none;
}

// Negative indices are rejected before the size_t cast, which would otherwise turn them into huge
// values.
bool InRange(int32_t index, size_t size) { return index >= 0 && size_t(index) < size; }

}  // namespace

int32_t GetPlayerCount() {
    std::lock_guard<std::mutex> lock(gNet.lock);
    return gNet.playerCount;
}

String GetPlayerName(int32_t player) {
    return ReadPlayer(player, String(), [](NetPlayer& p) { return String(p.name); });
}

String GetPlayerHostName(int32_t player) {
    return ReadPlayer(player, String(), [](NetPlayer& p) { return String(p.hostName); });
}

float GetPlayerSendInterval(int32_t player) {
    return ReadPlayer(player, 0.0f, [](NetPlayer& p) { return p.sendInterval; });
}

bool IsPlayerHost(int32_t player) {
    return ReadPlayer(player, false, [](NetPlayer& p) { return p.isHost != 0; });
}

bool IsLocalPlayerHost() {
    std::lock_guard<std::mutex> lock(gNet.lock);
    return gNet.local.registered && gNet.local.isHost;
}

int32_t GetPlayerTextCount(int32_t player) {
    return ReadPlayer(player, 0, [](NetPlayer& p) { return int32_t(p.texts.size()); });
}

String GetPlayerText(int32_t player, int32_t text) {
    return ReadPlayer(player, String(),
                      [&](NetPlayer& p) { return InRange(text, p.texts.size()) ? p.texts[size_t(text)] : String(); });
}

int32_t GetPlayerVectorCount(int32_t player) {
    return ReadPlayer(player, 0, [](NetPlayer& p) { return int32_t(p.vectors.size()); });
}

NetVector GetPlayerVector(int32_t player, int32_t vector) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN marks a missing vector, so it can be told apart from a real zero vector.
    const NetVector none{nan, nan, nan};
    return ReadPlayer(player, none, [&](NetPlayer& p) {
        return InRange(vector, p.vectors.size()) ? p.vectors[size_t(vector)] : none;
    });
}

int32_t GetPlayerMatrixCount(int32_t player) {
    return ReadPlayer(player, 0, [](NetPlayer& p) { return int32_t(p.matrices.size()); });
}

NetMatrix GetPlayerMatrix(int32_t player, int32_t matrix) {
    return ReadPlayer(player, NetMatrix{}, [&](NetPlayer& p) {
        return InRange(matrix, p.matrices.size()) ? p.matrices[size_t(matrix)] : NetMatrix{};
    });
}

bool GetPlayerData(int32_t player, std::vector<uint8_t>& data) {
    return ReadPlayer(player, false, [&](NetPlayer& p) {
        // Data is copied only when present. Otherwise the caller's vector is left untouched and
        // false comes back.
        if (p.hasData) data = p.data;
        return p.hasData;
    });
}
