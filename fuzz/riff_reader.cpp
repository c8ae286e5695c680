// Feeds arbitrary bytes to the RIFF WAVE reader: it must never read outside the input, and
// whatever chunks it reports must lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/audio/riff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveChunks chunks;
    if (ReadRiffWave(data, size, &chunks)) {
        const uint8_t* end = data + size;
        if (chunks.format < data || chunks.format + chunks.formatSize > end || chunks.data < data ||
            chunks.data + chunks.dataSize > end || chunks.formatSize < 16) {
            std::abort();
        }
        // Touch the first and last byte of each chunk so ASan sees any overrun.
        volatile uint8_t sink = chunks.format[0] ^ chunks.format[chunks.formatSize - 1];
        if (chunks.dataSize > 0) {
            sink = sink ^ chunks.data[0] ^ chunks.data[chunks.dataSize - 1];
        }
        (void)sink;
    }
    return 0;
}
