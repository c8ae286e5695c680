// LZRW3-A decoding of arbitrary blocks into a buffer of exactly the decoded size, and a
// round trip of the same bytes through the compressor.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/pack/lzrw3a.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes give the decoded size the block must fit.
    std::size_t decodedSize = std::size_t(data[0]) | (std::size_t(data[1]) << 8);
    data += 2;
    size -= 2;
    std::vector<std::uint8_t> work(kCompressWorkAreaSize);
    // Exactly sized heap buffers, so any write or read past them is caught.
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[decodedSize ? decodedSize : 1]);
    std::size_t produced = 0;
    bool ok = CompressBlock(kDecompressAction, work.data(), data, size, out.get(), decodedSize, produced);
    if (produced > decodedSize) {
        std::abort();
    }
    (void)ok;

    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size + kCompressOverrun]);
    std::size_t blockSize = 0;
    if (!CompressBlock(kCompressAction, work.data(), data, size, block.get(), size + kCompressOverrun, blockSize)) {
        std::abort();
    }
    std::unique_ptr<std::uint8_t[]> back(new std::uint8_t[size ? size : 1]);
    if (!CompressBlock(kDecompressAction, work.data(), block.get(), blockSize, back.get(), size, produced) ||
        produced != size || (size && std::memcmp(back.get(), data, size) != 0)) {
        std::abort();
    }
    return 0;
}
