/*
 * Manages the session and its settings. InitNetwork creates the peer session with HandleNetMessage
 * as its callback and resets the tables. ShutdownNetwork closes and deletes the session and clears
 * everything. FindSessions, HostSession and JoinSession start the network on demand before calling
 * the session. The port and ping settings are plain fields that later calls read, and failures
 * keep a reason for GetNetworkError.
 */
#include "engine/net/network.h"

#include <cstring>

#include "engine/frame/timing.h"
#include "engine/net/net_internal.h"
#include "engine/net/net_state.h"
#include "platform/os/last_error.h"

namespace {

void ClearTables(NetState& n) {
    std::lock_guard<std::mutex> lock(n.lock);
    // Every slot is reset under the lock, so the handler thread never sees a table half cleared.
    for (NetPlayer& p : n.players) p = NetPlayer{};
    n.playerCount = 0;
    n.local = NetLocalPlayer{};
    n.sessions.clear();
}

bool SessionPort(uint16_t* port) {
    int32_t p = gNet.port;
    // A rejected port, such as 70000, leaves *port unwritten.
    if (p < 0 || p > 65535) {
        os::SetLastError("port " + std::to_string(p) + " is out of range");
        return false;
    }
    *port = uint16_t(p);
    return true;
}

void SetLocalName(const String& playerName) {
    NetState& n = gNet;
    {
        std::lock_guard<std::mutex> lock(n.lock);
        CopyNetName(n.localName, sizeof n.localName, playerName.Text());
    }
    // The name is copied under the lock because the handler thread reads localName. It is then
    // handed to the session with the lock released.
    n.session->SetPeerInfo(n.localName);
}

}  // namespace

const peer::AppId& NetApplicationId() {
    static const peer::AppId id = {0x6b, 0x35, 0x9e, 0x21, 0xc4, 0x0f, 0x4d, 0x8a,
                                   0x93, 0x5e, 0x17, 0xb2, 0x60, 0xd8, 0x3c, 0x71};
    return id;
}

void CopyNetName(char* to, size_t capacity, const char* from) {
    // Example: a capacity of 30 and a 40-character name keep 29 characters plus the terminator.
    size_t n = from ? strnlen(from, capacity - 1) : 0;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

void InitNetwork() {
    NetState& n = gNet;
    // Starting again first closes and deletes the existing session.
    if (n.initialised) ShutdownNetwork();
    ClearTables(n);
    n.session = new peer::Session(HandleNetMessage);
    n.pingTimer = 0.0f;
    n.packet.clear();
    // Setting lastUpdate here makes the first UpdateNetwork measure its dt from initialisation.
    n.lastUpdate = Timer(kTimerAbsoluteTime);
    n.initialised = 1;
}

void ShutdownNetwork() {
    NetState& n = gNet;
    if (n.session) {
        // Leaving may still call the handler; the lock is not held here.
        n.session->Close();
        delete n.session;
        n.session = nullptr;
    }
    n.packet.clear();
    // Releases the buffer's memory as well as its contents.
    n.packet.shrink_to_fit();
    ClearTables(n);
    n.initialised = 0;
}

void LeaveNetwork() {
    if (gNet.initialised) ShutdownNetwork();
}

String GetNetworkError() { return String(os::LastError().c_str()); }

void SetNetPort(int32_t port) { gNet.port = port; }
int32_t GetNetPort() { return gNet.port; }
void SetPingTimer(float seconds) { gNet.pingTimer = seconds; }
float GetPingTimer() { return gNet.pingTimer; }
void SetPingInterval(float seconds) { gNet.pingInterval = seconds; }
float GetPingInterval() { return gNet.pingInterval; }

int32_t FindSessions() {
    NetState& n = gNet;
    if (!n.initialised) InitNetwork();
    {
        std::lock_guard<std::mutex> lock(n.lock);
        // Earlier results are cleared first. The count returned is whatever the handler has stored
        // by the time EnumHosts returns.
        n.sessions.clear();
    }
    uint16_t port;
    if (!SessionPort(&port)) return 0;
    n.session->EnumHosts(NetApplicationId(), "", port, peer::GetDiscovery());
    std::lock_guard<std::mutex> lock(n.lock);
    return int32_t(n.sessions.size());
}

String GetSessionHostName(int32_t session) {
    NetState& n = gNet;
    std::lock_guard<std::mutex> lock(n.lock);
    // An out-of-range index gives an empty String.
    if (session < 0 || size_t(session) >= n.sessions.size()) return String();
    return String(n.sessions[size_t(session)].hostName);
}

bool HostSession(const String& playerName, const String& sessionName, int32_t maxPlayers) {
    NetState& n = gNet;
    if (!n.initialised) InitNetwork();
    peer::HostSettings settings;
    // The port is checked before the local name is set.
    if (!SessionPort(&settings.port)) return false;
    SetLocalName(playerName);
    settings.app = NetApplicationId();
    settings.sessionName = sessionName.Text();
    settings.maxPlayers = maxPlayers;
    return n.session->Host(settings);
}

bool JoinSession(const String& playerName, const String& hostName) {
    NetState& n = gNet;
    if (!n.initialised) InitNetwork();
    uint16_t port;
    if (!SessionPort(&port)) return false;
    {
        // A session found on that host is joined where its host said: after a migration the
        // host answers on the session's port but takes newcomers on its own.
        std::lock_guard<std::mutex> lock(n.lock);
        for (const NetSession& s : n.sessions)
            if (s.port != 0 && std::strcmp(s.hostName, hostName.Text()) == 0) {
                port = s.port;
                break;
            }
    }
    SetLocalName(playerName);
    return n.session->Connect(NetApplicationId(), hostName.Text(), port);
}
