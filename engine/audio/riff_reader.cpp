#include "engine/audio/riff_reader.h"

#include <cstring>

#include "platform/bytes.h"

namespace {

struct Chunk {
    size_t body;      // offset of the chunk's contents
    uint32_t length;  // as recorded in its header
};

// Looks for chunk `id` among the chunks from `at` to `end`. A chunk whose header does not
// fit ends the search; one whose recorded length runs past `end` is reported as found, so
// that the caller can refuse it rather than skip over garbage.
bool FindChunk(const uint8_t* bytes, size_t at, size_t end, const char* id, Chunk* found) {
    while (at <= end && end - at >= 8) {
        const uint32_t length = bytes::Le32(bytes + at + 4);
        if (std::memcmp(bytes + at, id, 4) == 0) {
            *found = {at + 8, length};
            return true;
        }
        // Chunks are padded to an even length.
        const size_t next = at + 8 + static_cast<size_t>(length) + (length & 1);
        if (next > end) {
            return false;
        }
        at = next;
    }
    return false;
}

bool Fits(const Chunk& c, size_t end) { return c.body <= end && c.length <= end - c.body; }

}  // namespace

bool ReadRiffWave(const uint8_t* bytes, size_t size, WaveChunks* chunks) {
    if (!bytes || !chunks) {
        return false;
    }
    // The top-level RIFF chunk of form type WAVE.
    size_t at = 0;
    Chunk riff{};
    for (;;) {
        if (!FindChunk(bytes, at, size, "RIFF", &riff)) {
            return false;
        }
        if (riff.body + 4 <= size && std::memcmp(bytes + riff.body, "WAVE", 4) == 0) {
            break;
        }
        at = riff.body + static_cast<size_t>(riff.length) + (riff.length & 1);
        if (at >= size || at < riff.body) {
            return false;
        }
    }
    // Writers often leave a RIFF length that overstates the file; trust the file's end.
    size_t riffEnd = size;
    if (riff.length <= size - riff.body) {
        riffEnd = riff.body + riff.length;
    }

    Chunk format{};
    if (!FindChunk(bytes, riff.body + 4, riffEnd, "fmt ", &format) || !Fits(format, riffEnd) || format.length < 16) {
        return false;
    }
    const size_t afterFormat = format.body + format.length + (format.length & 1);
    Chunk data{};
    if (afterFormat > riffEnd || !FindChunk(bytes, afterFormat, riffEnd, "data", &data) || !Fits(data, riffEnd)) {
        return false;
    }
    chunks->format = bytes + format.body;
    chunks->formatSize = format.length;
    chunks->data = bytes + data.body;
    chunks->dataSize = data.length;
    return true;
}
