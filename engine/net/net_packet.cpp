#include "engine/net/net_packet.h"

#include <cstring>

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

float ReadFloat(const uint8_t* p) {
    uint32_t bits = ReadU32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void PutFloat(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(p, bits);
}

// Room for one more item of `itemSize` bytes (its type included) in the header and the
// payload; the item's bytes come back zeroed after its type.
uint8_t* Append(std::vector<uint8_t>& packet, uint32_t type, size_t itemSize) {
    if (packet.empty()) packet.assign(kNetHeaderSize, 0);
    PutU32(packet.data(), ReadU32(packet.data()) + 1);
    PutU32(packet.data() + 4, ReadU32(packet.data() + 4) + uint32_t(itemSize));
    size_t at = packet.size();
    packet.resize(at + itemSize, 0);
    PutU32(packet.data() + at, type);
    return packet.data() + at + 4;
}

}  // namespace

void AppendNetPing(std::vector<uint8_t>& packet) { Append(packet, kNetItemPing, kNetPingSize); }

void AppendNetText(std::vector<uint8_t>& packet, const char* text) {
    uint8_t* chars = Append(packet, kNetItemText, kNetTextSize);
    size_t n = text ? strnlen(text, kNetTextChars - 1) : 0;
    std::memcpy(chars, text, n);
}

void AppendNetVector(std::vector<uint8_t>& packet, const NetVector& v) {
    uint8_t* p = Append(packet, kNetItemVector, kNetVectorSize);
    PutFloat(p, v.x);
    PutFloat(p + 4, v.y);
    PutFloat(p + 8, v.z);
}

void AppendNetMatrix(std::vector<uint8_t>& packet, const NetMatrix& m) {
    uint8_t* p = Append(packet, kNetItemMatrix, kNetMatrixSize);
    for (int i = 0; i < 16; ++i) PutFloat(p + 4 * i, m.m[i]);
}

void AppendNetData(std::vector<uint8_t>& packet, const void* bytes, uint32_t length) {
    uint8_t* p = Append(packet, kNetItemData, kNetDataHeaderSize + size_t(length));
    PutU32(p, length);
    if (length) std::memcpy(p + 4, bytes, length);
}

bool ReadNetPacket(const uint8_t* bytes, size_t size, NetPacketContents* out) {
    *out = NetPacketContents{};
    if (size < kNetHeaderSize) return false;
    const uint32_t count = ReadU32(bytes);
    const uint32_t payload = ReadU32(bytes + 4);
    if (payload != size - kNetHeaderSize) return false;

    // Nothing is kept until the whole packet has proved sound.
    NetPacketContents contents;
    const uint8_t* p = bytes + kNetHeaderSize;
    size_t left = payload;
    for (uint32_t i = 0; i < count; ++i) {
        if (left < 4) return false;
        const uint32_t type = ReadU32(p);
        size_t itemSize = 0;
        switch (type) {
        case kNetItemPing: itemSize = kNetPingSize; break;
        case kNetItemText: itemSize = kNetTextSize; break;
        case kNetItemVector: itemSize = kNetVectorSize; break;
        case kNetItemMatrix: itemSize = kNetMatrixSize; break;
        case kNetItemData:
            if (left < kNetDataHeaderSize) return false;
            itemSize = kNetDataHeaderSize + size_t(ReadU32(p + 4));
            break;
        default: return false;
        }
        if (itemSize > left) return false;
        const uint8_t* item = p + 4;
        switch (type) {
        case kNetItemPing: contents.ping = true; break;
        case kNetItemText: {
            const char* chars = reinterpret_cast<const char*>(item);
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
            contents.data.assign(item + 4, item + 4 + (itemSize - kNetDataHeaderSize));
            break;
        }
        p += itemSize;
        left -= itemSize;
    }
    if (left != 0) return false;
    *out = std::move(contents);
    return true;
}
