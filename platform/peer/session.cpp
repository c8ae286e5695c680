/*
 * Each public method takes the Impl mutex to read or change the player table and to queue
 * commands, then calls Wake so that the service thread carries them out. Host and Connect create
 * the socket and the service thread through Start. Connect then blocks on a condition variable
 * until the service thread clears joinPending. Close stops and joins the thread before clearing
 * the table and delivering DestroyPlayer, so its handler calls never overlap the thread's.
 */
#include "platform/peer/session.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>

#include "platform/os/last_error.h"
#include "platform/peer/discovery.h"
#include "platform/peer/session_impl.h"

// The public face of a session: what other threads call, each step handed to the service
// thread as a command or read from the tables under the lock.
namespace peer {

namespace {

// 0 means the measured round trip is reported; GetRoundTrip reads it for every player.
std::atomic<uint32_t> gRoundTripOverride{0};

}  // namespace

namespace test {
void SetRoundTripOverride(uint32_t milliseconds) { gRoundTripOverride = milliseconds; }
}  // namespace test

Session::Session(Handler handler) : impl_(std::make_unique<Impl>(std::move(handler))) {}

Session::~Session() { Close(); }

void Session::SetPeerInfo(const std::string& name) {
    bool announce = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        // The name is kept even before any session, so Host picks it up as the local player's
        // name.
        impl_->localName = name.substr(0, wire::kMaxName);
        auto it = impl_->players.find(impl_->localId);
        if (it != impl_->players.end()) {
            it->second.name = impl_->localName;
            // An Info command is queued only while the service thread runs and the local player is
            // in the table; otherwise the name just waits in localName.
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
    // A player that is not yet created, still being linked in, reads as absent.
    if (it == impl_->players.end() || !it->second.created) {
        os::SetLastError("no such player");
        return false;
    }
    info->name = it->second.name;
    info->flags = it->second.flags;
    // The host flag comes from hostId, so it follows a migration without the stored flags
    // changing.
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
        // Remote players answer from the table. The local player's address is looked up after the
        // lock is released.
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
        // Every 127.x.x.x address is skipped: the top byte of the host-order address is 127.
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
        ENetAddress address{};
        address.host = in->sin_addr.s_addr;
        found = Ip(address);
        break;
    }
    freeifaddrs(list);
    return found;
}

// The port is 0 until Start has made the socket.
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
    // A session is hosted only once. After a Close that had a socket, ended stays set.
    if (s.host || s.ended) {
        os::SetLastError("the session is already in use");
        return false;
    }
    s.app = settings.app;
    s.sessionName = settings.sessionName.substr(0, wire::kMaxName);
    // A negative limit becomes 0, which means no limit.
    s.rules.maxPlayers = settings.maxPlayers < 0 ? 0 : settings.maxPlayers;
    // The 16-byte instance is filled with two random 8-byte words.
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
    // When the socket cannot start, the player table and the ids are undone, leaving no session.
    if (!s.Start(settings.port)) {
        std::lock_guard<std::mutex> lock(s.mu);
        s.players.clear();
        s.localId = s.hostId = 0;
        s.inSession = false;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(s.mu);
        // The real port is known only after Start binds; with settings.port 0, this is the one the
        // system chose. The rules keep it so the session stays reachable there.
        s.players[me.id].port = s.host->address.port;
        s.rules.port = s.host->address.port;
    }
    // The host's own CreatePlayer is delivered on the calling thread, outside the lock.
    s.DeliverPlayer(MessageType::CreatePlayer, me.id);
    return true;
}

bool Session::Connect(const AppId& app, const std::string& hostName, uint16_t port, uint32_t timeoutMs) {
    Impl& s = *impl_;
    // Connect is refused while in a session and after a session has ended.
    if (s.ended || s.inSession) {
        os::SetLastError("the session is already in use");
        return false;
    }
    Command command;
    command.kind = Command::Connect;
    command.app = app;
    // The name is resolved before any socket is made, so a bad name leaves the session untouched.
    if (enet_address_set_host(&command.address, hostName.c_str()) != 0) {
        os::SetLastError("cannot resolve '" + hostName + "'");
        return false;
    }
    command.address.port = port;
    command.deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A joiner's socket takes any free port.
    if (!s.host && !s.Start(0)) return false;
    std::unique_lock<std::mutex> lock(s.mu);
    // A second Connect during a join fails rather than queuing another one.
    if (s.joinPending) {
        os::SetLastError("already joining");
        return false;
    }
    s.joinPending = true;
    s.commands.push_back(command);
    s.Wake();
    // The service thread always answers by the deadline; the margin only guards a stall.
    s.joinChanged.wait_until(lock, command.deadline + std::chrono::seconds(2), [&] { return !s.joinPending; });
    // If joinPending is still set, the wait gave up at the deadline plus 2 s; otherwise joinOk
    // gives the outcome.
    if (s.joinPending || !s.joinOk) {
        os::SetLastError(s.joinPending ? "no answer in time" : s.joinReason);
        return false;
    }
    return true;
}

bool Session::EnumHosts(const AppId& app, const std::string& address, uint16_t port, const DiscoverySettings& how) {
    // An empty address falls back to the settings' address. Answers reach the handler on this
    // calling thread.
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
        // Sending is refused when the thread isn't running, the player is unknown or not yet
        // created, or the player is the local one.
        if (!s.thread.joinable() || it == s.players.end() || !it->second.created || player == s.localId) {
            os::SetLastError("no such player");
            return false;
        }
        // The limit is 4u << 20 = 4194304 bytes; one byte more is refused before anything is
        // copied.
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
        // The bytes are copied into the command, so the caller may reuse its buffer once SendTo
        // returns.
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
        // A localId of 0 means this peer is in no session.
        if (s.localId == 0 || s.localId != s.hostId) {
            os::SetLastError("only the session host removes players");
            return false;
        }
        auto it = s.players.find(player);
        // Unlike SendTo, a player not yet created may be removed; only the local player is
        // refused.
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
    // Close then runs its usual teardown with vanish set.
    session.impl_->vanish = true;
    session.Close();
}

void test::Stall(Session& session, uint32_t milliseconds) {
    // The service thread reads stallMs once woken.
    session.impl_->stallMs = milliseconds;
    session.impl_->Wake();
}

void Session::Close() {
    Impl& s = *impl_;
    // The thread is stopped and joined first, because it owns the table while it runs.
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
    // ended is set only when a socket existed. A session that never started may still Host or
    // Connect.
    if (s.host) s.ended = true;
    for (PlayerId id : remote) s.DeliverPlayer(MessageType::DestroyPlayer, id);
    // The local player's DestroyPlayer comes last, and every delivery happens outside the lock.
    if (me) s.DeliverPlayer(MessageType::DestroyPlayer, me);
    if (s.host) {
        enet_host_destroy(s.host);
        s.host = nullptr;
    }
    // The wake descriptor is closed only after the thread that waited on it is gone.
    if (s.wakeFd >= 0) {
        close(s.wakeFd);
        s.wakeFd = -1;
    }
}

}  // namespace peer
