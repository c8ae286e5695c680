/*
 * Builds and checks the discovery datagrams and runs one search over them. A request is a magic, a
 * version byte and the application id; a response carries the same header with its own magic, then
 * the instance and a length-prefixed session name. Enumerate opens a nonblocking datagram socket
 * that may broadcast and spaces its requests over the first half of the timeout. Between sends it
 * waits on the socket and hands each fully parsed response to the callback, with the sender's
 * address and port added. The process-wide settings start from the environment and are read and
 * replaced whole under a mutex.
 */
#include "platform/peer/discovery.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/os/last_error.h"
#include "platform/peer/enet_library.h"
#include "platform/peer/wire.h"

namespace peer {

namespace {

// Guards gDiscovery; SetDiscovery and GetDiscovery copy the whole struct under it, so a reader
// never sees half of an update.
std::mutex gDiscoveryMutex;
// KESTRIX_DISCOVERY_ADDRESS, when set, replaces the broadcast address (a network where
// broadcasts do not travel, or a search on one machine).
DiscoverySettings gDiscovery = [] {
    DiscoverySettings settings;
    // An unset or empty variable leaves the default address in place.
    if (const char* address = std::getenv("KESTRIX_DISCOVERY_ADDRESS"); address && *address) settings.address = address;
    return settings;
}();

}  // namespace

void SetDiscovery(const DiscoverySettings& settings) {
    std::lock_guard<std::mutex> lock(gDiscoveryMutex);
    gDiscovery = settings;
}

DiscoverySettings GetDiscovery() {
    std::lock_guard<std::mutex> lock(gDiscoveryMutex);
    return gDiscovery;
}

}  // namespace peer

namespace peer::discovery {

namespace {

constexpr char kRequestMagic[4] = {'K', 'X', 'D', 'Q'};
constexpr char kResponseMagic[4] = {'K', 'X', 'D', 'R'};
constexpr uint8_t kVersion = 1;
// Magic (4) + version (1) + application id (16) = 21 bytes: the whole request, and the header
// every response starts with.
constexpr size_t kRequestSize = 4 + 1 + 16;

// The size test comes first, so the memcmp calls never read past a short datagram.
bool HasHeader(const uint8_t* data, size_t size, const char (&magic)[4], const AppId& app) {
    return size >= kRequestSize && std::memcmp(data, magic, 4) == 0 && data[4] == kVersion &&
           std::memcmp(data + 5, app.data(), app.size()) == 0;
}

}  // namespace

std::vector<uint8_t> Request(const AppId& app) {
    std::vector<uint8_t> bytes(kRequestMagic, kRequestMagic + 4);
    bytes.push_back(kVersion);
    bytes.insert(bytes.end(), app.begin(), app.end());
    return bytes;
}

bool IsRequest(const uint8_t* data, size_t size, const AppId& app) {
    // A request has nothing after its header, so any other length is refused even when the header
    // matches.
    return size == kRequestSize && HasHeader(data, size, kRequestMagic, app);
}

std::vector<uint8_t> Response(const AppId& app, const InstanceId& instance, const std::string& sessionName) {
    std::vector<uint8_t> bytes(kResponseMagic, kResponseMagic + 4);
    bytes.push_back(kVersion);
    bytes.insert(bytes.end(), app.begin(), app.end());
    bytes.insert(bytes.end(), instance.begin(), instance.end());
    // The name is cut to wire::kMaxName bytes, and its length goes out as one byte before it.
    size_t n = sessionName.size() < wire::kMaxName ? sessionName.size() : wire::kMaxName;
    bytes.push_back(uint8_t(n));
    bytes.insert(bytes.end(), sessionName.begin(), sessionName.begin() + n);
    return bytes;
}

bool ReadResponse(const uint8_t* data, size_t size, const AppId& app, Answer* answer) {
    if (!HasHeader(data, size, kResponseMagic, app)) return false;
    // The reader starts past the 21-byte header and reads the instance, then the name. The answer
    // counts only when the reader reports it is at the end afterwards.
    wire::Reader in(data + kRequestSize, size - kRequestSize);
    in.Raw(answer->instance.data(), answer->instance.size());
    answer->sessionName = in.Str();
    return in.AtEnd();
}

bool Enumerate(const AppId& app, const std::string& address, uint16_t port, const DiscoverySettings& how,
               const std::function<void(const Answer&)>& found) {
    if (!EnsureEnet()) return false;
    ENetAddress target{};
    // A dotted address is taken as it is; a host name lookup is tried only when that fails.
    if (enet_address_set_host_ip(&target, address.c_str()) != 0 &&
        enet_address_set_host(&target, address.c_str()) != 0) {
        os::SetLastError("cannot resolve '" + address + "'");
        return false;
    }
    target.port = port;

    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) {
        os::SetLastError(std::string("cannot open a discovery socket: ") + std::strerror(errno));
        return false;
    }
    // Broadcast must be allowed for the default limited broadcast address. Nonblocking lets the
    // drain loop below stop as soon as the queue is empty.
    enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1);
    enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);

    std::vector<uint8_t> request = Request(app);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(how.timeoutMs);
    // At least one request is sent, even when the settings ask for zero or fewer. With the
    // defaults, 1500 / 2 / 3 gives 250 ms spacing: sends at 0, 250 and 500 ms, and answers are
    // collected until 1500 ms.
    const int32_t requests = how.requests < 1 ? 1 : how.requests;
    // The requests go out over the first half of the wait, so late answers still arrive.
    const auto spacing = std::chrono::milliseconds(how.timeoutMs / 2 / uint32_t(requests));
    // A failed send still counts toward sent, so the loop never retries past the requested number.
    // Only delivered decides the result.
    int32_t sent = 0, delivered = 0;
    auto nextSend = start;
    uint8_t buffer[512];
    for (;;) {
        auto now = Clock::now();
        if (sent < requests && now >= nextSend) {
            ENetBuffer out{request.data(), request.size()};
            if (enet_socket_send(socket, &target, &out, 1) > 0)
                ++delivered;
            else
                os::SetLastError(std::string("cannot send a discovery request: ") + std::strerror(errno));
            ++sent;
            nextSend = now + spacing;
        }
        // The deadline is tested after the send step. With a timeout of 0, the spacing is 0, one
        // request goes out, and the loop ends.
        if (now >= end) break;
        // The wait ends at the next send or at the deadline, whichever comes first.
        auto wakeAt = sent < requests && nextSend < end ? nextSend : end;
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now).count();
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        // A wait error ends the search early; answers already handed on stay delivered.
        if (enet_socket_wait(socket, &condition, enet_uint32(wait > 0 ? wait : 0)) != 0) break;
        if (!(condition & ENET_SOCKET_WAIT_RECEIVE)) continue;
        // Drain what has arrived; every datagram is checked for its full shape.
        for (int32_t i = 0; i < 64; ++i) {
            ENetAddress from{};
            ENetBuffer in{buffer, sizeof buffer};
            int got = enet_socket_receive(socket, &from, &in, 1);
            if (got <= 0) break;
            Answer answer;
            // Other applications' datagrams, requests (our own broadcast among them) and malformed
            // ones are skipped.
            if (!ReadResponse(buffer, size_t(got), app, &answer)) continue;
            char ip[64] = {};
            enet_address_get_host_ip(&from, ip, sizeof ip);
            answer.address = ip;
            // The source port of the answer is the port where newcomers join.
            answer.port = from.port;
            found(answer);
        }
    }
    // The result tells only whether a request went out. It is true even when no host answered.
    enet_socket_destroy(socket);
    return delivered > 0;
}

}  // namespace peer::discovery
