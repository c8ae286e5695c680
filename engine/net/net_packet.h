#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/net_state.h"

// The packet every message is: item count, payload size, then the items back to back, all
// little-endian. Each item starts with its type.
enum NetItemType : uint32_t {
    kNetItemPing = 2,
    kNetItemText = 3,
    kNetItemVector = 4,
    kNetItemMatrix = 5,
    kNetItemData = 6,
};

constexpr size_t kNetHeaderSize = 8;
constexpr size_t kNetPingSize = 36;
constexpr size_t kNetTextSize = 260;
constexpr size_t kNetTextChars = 256;
constexpr size_t kNetVectorSize = 16;
constexpr size_t kNetMatrixSize = 68;
constexpr size_t kNetDataHeaderSize = 8;

// Whether an item of `itemSize` bytes still fits a packet of `packetSize` bytes (empty: no
// header yet) within `limit` bytes in all.
inline bool NetItemFits(size_t packetSize, size_t itemSize, size_t limit) {
    size_t header = packetSize == 0 ? kNetHeaderSize : 0;
    return packetSize <= limit && header + itemSize <= limit - packetSize;
}

// Items appended to a packet, which is empty (no bytes at all) until the first one.
void AppendNetPing(std::vector<uint8_t>& packet);
void AppendNetText(std::vector<uint8_t>& packet, const char* text);  // first 255 characters
void AppendNetVector(std::vector<uint8_t>& packet, const NetVector& v);
void AppendNetMatrix(std::vector<uint8_t>& packet, const NetMatrix& m);
void AppendNetData(std::vector<uint8_t>& packet, const void* bytes, uint32_t length);

// What one received packet carries: all of it, however many items (the transport bounds a
// packet's size, and so what it can make us hold).
struct NetPacketContents {
    bool ping = false;
    std::vector<std::string> texts;
    std::vector<NetVector> vectors;
    std::vector<NetMatrix> matrices;
    bool hasData = false;
    std::vector<uint8_t> data;
};

// False, with `out` left empty, when the count, the payload size, an item's type or a data
// length does not fit the bytes received: such a packet is dropped whole. A text without
// its terminator is cut at 255 characters.
bool ReadNetPacket(const uint8_t* bytes, size_t size, NetPacketContents* out);
