#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The session's own control messages: little-endian fields, strings with a one-byte length.
// The reader never reads past its bytes; any overrun marks it bad and later reads give 0.
namespace peer::wire {

constexpr uint32_t kConnectMagic = 0x3150584Bu;  // "KXP1", the ENet connect data
constexpr size_t kMaxName = 63;
constexpr size_t kMaxReply = 1024;
constexpr size_t kMaxMembers = 64;

// Channels: control, application reliable, application unreliable sequenced.
constexpr uint8_t kControlChannel = 0;
constexpr uint8_t kReliableChannel = 1;
constexpr uint8_t kUnreliableChannel = 2;
constexpr size_t kChannelCount = 3;

// Disconnect reasons carried by the ENet disconnect.
constexpr uint32_t kReasonLeaving = 1;
constexpr uint32_t kReasonRemoved = 2;
constexpr uint32_t kReasonRefused = 3;
constexpr uint32_t kReasonProtocol = 4;
constexpr uint32_t kReasonSilent = 5;  // not heard from for too long

enum Kind : uint8_t {
    kHello = 1,         // newcomer -> host: app, name
    kAccept = 2,        // host -> newcomer: your id, host id, instance, session name, reply, members
    kRefuse = 3,        // host -> newcomer: reason
    kIntroduce = 4,     // host -> member: id, token, name
    kMeshHello = 5,     // newcomer -> member: app, instance, id, token
    kMeshWelcome = 6,   // member -> newcomer: member id
    kJoined = 7,        // newcomer -> host
    kPlayerJoined = 8,  // host -> member: id
    kRemoved = 9,       // host -> member: id
    kPeerInfo = 10,     // any player -> the others: its new name
    kRules = 11,        // host -> newcomer, after kAccept: max players, the session's first port
};

enum RefuseReason : uint8_t {
    kRefuseWrongApp = 1,
    kRefuseFull = 2,
    kRefuseNotHost = 3,
    kRefuseByApplication = 4,
};

// A heartbeat: a bare datagram beside ENet's, naming the connection it belongs to by the
// connect id both ends share. Its first bytes make ENet (and earlier versions) ignore it.
constexpr uint8_t kHeartbeatMagic[4] = {'K', 'X', 'H', 'B'};
constexpr size_t kHeartbeatSize = 4 + 4;

inline std::vector<uint8_t> Heartbeat(uint32_t connectId) {
    std::vector<uint8_t> bytes(kHeartbeatMagic, kHeartbeatMagic + 4);
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(connectId >> (8 * i)));
    return bytes;
}

inline bool ReadHeartbeat(const uint8_t* data, size_t size, uint32_t* connectId) {
    if (size != kHeartbeatSize || std::memcmp(data, kHeartbeatMagic, 4) != 0) return false;
    *connectId = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
    return true;
}

class Writer {
public:
    explicit Writer(Kind kind) { bytes_.push_back(kind); }
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void Raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    void Str(const std::string& s) {
        size_t n = s.size() < kMaxName ? s.size() : kMaxName;
        U8(uint8_t(n));
        Raw(s.data(), n);
    }
    void Blob(const std::string& s) {
        size_t n = s.size() < kMaxReply ? s.size() : kMaxReply;
        U16(uint16_t(n));
        Raw(s.data(), n);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return ok_ && n_ == 0; }
    uint8_t U8() {
        uint8_t v = 0;
        Raw(&v, 1);
        return v;
    }
    uint16_t U16() {
        uint16_t v = 0;
        Raw(&v, 2);
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        Raw(&v, 4);
        return v;
    }
    uint64_t U64() {
        uint64_t v = 0;
        Raw(&v, 8);
        return v;
    }
    void Raw(void* out, size_t n) {
        if (!ok_ || n > n_) {
            ok_ = false;
            std::memset(out, 0, n);
            return;
        }
        std::memcpy(out, p_, n);
        p_ += n;
        n_ -= n;
    }
    // A name: at most kMaxName bytes, cut at the first zero byte.
    std::string Str() { return Take(U8(), kMaxName, true); }
    // Bytes as they are, zeros included.
    std::string Blob() { return Take(U16(), kMaxReply, false); }

private:
    std::string Take(size_t n, size_t limit, bool cutAtZero) {
        if (!ok_ || n > n_ || n > limit) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        n_ -= n;
        size_t zero = cutAtZero ? s.find('\0') : std::string::npos;
        if (zero != std::string::npos) s.resize(zero);
        return s;
    }
    const uint8_t* p_;
    size_t n_;
    bool ok_ = true;
};

}  // namespace peer::wire
