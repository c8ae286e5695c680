// The network packet reader on arbitrary bytes: it either refuses the packet or gives back
// items that fit within it (every item kept takes its full size of the packet) and texts of
// at most 255 characters.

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
    const std::size_t carried = kNetHeaderSize + contents.texts.size() * kNetTextSize +
                                contents.vectors.size() * kNetVectorSize + contents.matrices.size() * kNetMatrixSize +
                                (contents.hasData ? kNetDataHeaderSize + contents.data.size() : 0);
    if (carried > size) std::abort();
    for (const auto& text : contents.texts)
        if (text.size() > 255 || text.find('\0') != std::string::npos) std::abort();
    return 0;
}
