// The network packet reader on arbitrary bytes: it either refuses the packet or gives back
// items that fit within it, texts of at most 255 characters and no more than the kept caps.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/net/net_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exactly sized copy, so any read past the packet is caught.
    std::unique_ptr<std::uint8_t[]> packet(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(packet.get(), data, size);

    NetPacketContents contents;
    if (!ReadNetPacket(packet.get(), size, &contents)) {
        if (!contents.texts.empty() || !contents.vectors.empty() || !contents.matrices.empty() || contents.hasData)
            std::abort();
        return 0;
    }
    if (contents.texts.size() > kMaxKeptTexts || contents.vectors.size() > kMaxKeptVectors ||
        contents.matrices.size() > kMaxKeptMatrices || contents.data.size() + kNetHeaderSize > size)
        std::abort();
    for (const auto& text : contents.texts)
        if (text.size() > 255 || text.find('\0') != std::string::npos) std::abort();
    return 0;
}
