#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/net/net_types.h"
#include "engine/text/kx_string.h"

namespace peer {
class Session;
}

constexpr int32_t kMaxNetPlayers = 10;
// Sessions remembered by one search, so that a flood of answers stays bounded.
constexpr size_t kMaxNetSessions = 64;

struct NetPlayer {
    int32_t active = 0;
    int32_t isHost = 0;
    uint32_t playerId = 0;
    char name[30] = {};
    char hostName[32] = {};
    float sinceSend = 0.0f;
    float sendInterval = 0.33f;
    float sinceClear = 0.0f;
    float clearInterval = 10.0f;
    std::vector<String> texts;
    std::vector<NetMatrix> matrices;
    std::vector<NetVector> vectors;
    std::vector<uint8_t> data;
    bool hasData = false;
};

struct NetLocalPlayer {
    int32_t registered = 0;
    int32_t isHost = 0;
    uint32_t playerId = 0;
    char name[30] = {};
    char hostName[32] = {};
};

struct NetSession {
    char hostName[16] = {};
    char sessionName[30] = {};
    uint8_t instance[16] = {};
    uint16_t port = 0;  // where its host takes newcomers (after a migration, not the net port)
};

// Peer sessions: settings, the remote players, the sessions found and the outgoing packet.
struct NetState {
    int32_t port = 2701;
    float pingInterval = 10.0f;
    float pingTimer = 0.0f;
    int32_t initialised = 0;

    // The session service calls in on its own thread: the players, the local player and
    // the sessions are read and written only under this lock, and no call into the
    // session service is made while it is held.
    std::mutex lock;
    NetPlayer players[kMaxNetPlayers];
    int32_t playerCount = 0;
    NetLocalPlayer local;
    std::vector<NetSession> sessions;

    // Main thread only.
    peer::Session* session = nullptr;
    char localName[30] = {};      // written before a session starts, read under the lock after
    std::vector<uint8_t> packet;  // header and items; empty when nothing is queued
    double lastUpdate = 0.0;      // engine clock at the previous UpdateNetwork
};

// Reached only by this subsystem's own code; the others call its functions.
extern NetState gNet;
