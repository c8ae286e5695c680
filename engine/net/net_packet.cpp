/*
 * Builds and parses the packet format of net_packet.h. Append grows an outgoing buffer by one
 * zeroed, typed item and keeps the header's item count and payload size current. The AppendNet
 * functions then fill that item's fields as little-endian words. ReadNetPacket walks a received
 * buffer item by item, checks every size against the bytes left, and hands over the contents only
 * when the whole buffer parses exactly.
 */
#include "engine/net/net_packet.h"

#include <bit>
#include <cstring>

#include "platform/bytes.h"

namespace {

using bytes::Le32;
using bytes::SetLe32;

// bit_cast keeps the float's exact bits, so NaN and infinity travel unchanged.
float ReadFloat(const uint8_t* p) { return std::bit_cast<float>(Le32(p)); }

void SetFloat(std::vector<uint8_t>& packet, size_t at, float f) {
    SetLe32(packet, at, std::bit_cast<uint32_t>(f));
}

// Room for one more item of `itemSize` bytes (its type included) in the header and the
// payload; the item's bytes, at the offset returned, come back zeroed after its type.
size_t Append(std::vector<uint8_t>& packet, uint32_t type, size_t itemSize) {
    // The first item creates the 8-byte header, with count and payload both 0.
    if (packet.empty()) packet.assign(kNetHeaderSize, 0);
    // Example: appending a text and then a vector moves the count from 1 to 2, the payload from
    // 260 to 276 and the packet size from 268 to 284.
    SetLe32(packet, 0, Le32(packet.data()) + 1);
    SetLe32(packet, 4, Le32(packet.data() + 4) + uint32_t(itemSize));
    size_t at = packet.size();
    packet.resize(at + itemSize, 0);
    SetLe32(packet, at, type);
    // The offset returned skips the type word, so the first item's fields start at 12.
    return at + 4;
}

}  // namespace

void AppendNetPing(std::vector<uint8_t>& packet) { Append(packet, kNetItemPing, kNetPingSize); }

void AppendNetText(std::vector<uint8_t>& packet, const char* text) {
    size_t at = Append(packet, kNetItemText, kNetTextSize);
    // The text item holds 256 character bytes after its type. At most 255 are copied, so the
    // zeroed remainder always leaves a terminator.
    size_t n = text ? strnlen(text, kNetTextChars - 1) : 0;
    if (n) std::memcpy(packet.data() + at, text, n);
}

void AppendNetVector(std::vector<uint8_t>& packet, const NetVector& v) {
    size_t at = Append(packet, kNetItemVector, kNetVectorSize);
    SetFloat(packet, at, v.x);
    SetFloat(packet, at + 4, v.y);
    SetFloat(packet, at + 8, v.z);
}

void AppendNetMatrix(std::vector<uint8_t>& packet, const NetMatrix& m) {
    size_t at = Append(packet, kNetItemMatrix, kNetMatrixSize);
    for (size_t i = 0; i < 16; ++i) SetFloat(packet, at + 4 * i, m.m[i]);
}

void AppendNetData(std::vector<uint8_t>& packet, const void* bytes, uint32_t length) {
    // A data item is its type, its length and the bytes, so 10 bytes make an item of 18.
    size_t at = Append(packet, kNetItemData, kNetDataHeaderSize + size_t(length));
    SetLe32(packet, at, length);
    if (length) std::memcpy(packet.data() + at + 4, bytes, length);
}

bool ReadNetPacket(const uint8_t* bytes, size_t size, NetPacketContents* out) {
    *out = NetPacketContents{};
    if (size < kNetHeaderSize) return false;
    const uint32_t count = Le32(bytes);
    const uint32_t payload = Le32(bytes + 4);
    // The payload must match the bytes after the header exactly. Example: a size of 284 needs a
    // payload of 276.
    if (payload != size - kNetHeaderSize) return false;

    // Nothing is kept until the whole packet has proved sound.
    NetPacketContents contents;
    const uint8_t* p = bytes + kNetHeaderSize;
    size_t left = payload;
    for (uint32_t i = 0; i < count; ++i) {
        // Each item must hold at least its type word before that word is read.
        if (left < 4) return false;
        const uint32_t type = Le32(p);
        size_t itemSize = 0;
        switch (type) {
        case kNetItemPing: itemSize = kNetPingSize; break;
        case kNetItemText: itemSize = kNetTextSize; break;
        case kNetItemVector: itemSize = kNetVectorSize; break;
        case kNetItemMatrix: itemSize = kNetMatrixSize; break;
        case kNetItemData:
            // The length word must be present before it is read. A declared length larger than the
            // bytes left fails the check that follows.
            if (left < kNetDataHeaderSize) return false;
            itemSize = kNetDataHeaderSize + size_t(Le32(p + 4));
            break;
        default: return false;
        }
        if (itemSize > left) return false;
        const uint8_t* item = p + 4;
        switch (type) {
        case kNetItemPing: contents.ping = true; break;
        case kNetItemText: {
            const char* chars = reinterpret_cast<const char*>(item);
            // strnlen caps the text at 255 characters even when the sender left no terminator.
            contents.texts.emplace_back(chars, strnlen(chars, kNetTextChars - 1));
            break;
        }
        case kNetItemVector: contents.vectors.push_back({ReadFloat(item), ReadFloat(item + 4), ReadFloat(item + 8)}); break;
        case kNetItemMatrix: {
            NetMatrix m;
            for (int k = 0; k < 16; ++k) m.m[k] = ReadFloat(item + 4 * k);
            contents.matrices.push_back(m);
            break;
        }
        case kNetItemData:
            contents.hasData = true;
            // When several data items arrive, the last one is the one kept.
            contents.data.assign(item + 4, item + 4 + (itemSize - kNetDataHeaderSize));
            break;
        }
        p += itemSize;
        left -= itemSize;
    }
    // Bytes left over after count items also reject the packet.
    if (left != 0) return false;
    *out = std::move(contents);
    return true;
}
