#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/peer/ids.h"

// Finding sessions on the local network: a request datagram sent (broadcast by default) to
// the session port, answered by the host of every session of the same application with its
// session name and instance. The host answers from its session socket, so the answer's
// source is where to join; a host that took over the session also listens on the port the
// session was first hosted on.
namespace peer {

// Where and how enumeration asks. The address is the limited broadcast by default (or
// KESTRIX_DISCOVERY_ADDRESS from the environment); tests point it at 127.0.0.1.
struct DiscoverySettings {
    std::string address = "255.255.255.255";
    int32_t requests = 3;       // sent this many times, spread over the first half
    uint32_t timeoutMs = 1500;  // answers are collected this long in all
};
void SetDiscovery(const DiscoverySettings& settings);
DiscoverySettings GetDiscovery();

}  // namespace peer

namespace peer::discovery {

struct Answer {
    std::string address;  // dotted IPv4 the answer came from
    uint16_t port = 0;    // and its port: where the host takes newcomers
    InstanceId instance{};
    std::string sessionName;
};

std::vector<uint8_t> Request(const AppId& app);
bool IsRequest(const uint8_t* data, size_t size, const AppId& app);
std::vector<uint8_t> Response(const AppId& app, const InstanceId& instance, const std::string& sessionName);
bool ReadResponse(const uint8_t* data, size_t size, const AppId& app, Answer* answer);

// Sends the requests and hands every well-formed answer to `found`, until the timeout.
// False, with the reason kept, when the socket cannot be made or nothing could be sent.
bool Enumerate(const AppId& app, const std::string& address, uint16_t port, const DiscoverySettings& how,
               const std::function<void(const Answer&)>& found);

}  // namespace peer::discovery
