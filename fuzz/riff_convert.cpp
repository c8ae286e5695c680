// Feeds arbitrary WAV files through the chunk reader and, for compressed formats, through the
// conversion to 22050 Hz mono PCM, as loading a WAV sound does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/audio/riff_reader.h"
#include "platform/sound/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveChunks chunks;
    if (!ReadRiffWave(data, size, &chunks)) {
        return 0;
    }
    const unsigned tag = chunks.format[0] | chunks.format[1] << 8;
    if (tag == 1) {
        return 0;
    }
    std::vector<int16_t> pcm;
    if (sound::ConvertToPcm(chunks.format, chunks.formatSize, chunks.data, chunks.dataSize, &pcm) >= 0 && pcm.empty()) {
        std::abort();  // success always carries samples
    }
    return 0;
}
