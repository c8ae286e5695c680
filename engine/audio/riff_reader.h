#pragma once
#include <cstddef>
#include <cstdint>

// Finds the "fmt " and "data" chunks of a RIFF WAVE file held in memory. Chunks before,
// between and after them are skipped; "data" is looked for after "fmt ".
struct WaveChunks {
    const uint8_t* format = nullptr;
    uint32_t formatSize = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
};

// False when the RIFF WAVE chunk, "fmt " or "data" is missing, when "fmt " is shorter than a
// basic wave format record (16 bytes), or when either chunk runs past the end of the file.
bool ReadRiffWave(const uint8_t* bytes, size_t size, WaveChunks* chunks);
