#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Turns compressed WAV data (IMA or Microsoft ADPCM, MPEG audio, anything libsndfile reads
// from a WAV file) into PCM 22050 Hz, mono, 16-bit.
namespace sound {

constexpr int kConvertedRate = 22050;

// `formatChunk` is the whole "fmt " chunk of the file, `data` its "data" chunk. On success
// `pcm` holds the converted samples, exactly as many as the decoder produced.
int32_t ConvertToPcm(const uint8_t* formatChunk, size_t formatSize, const uint8_t* data, size_t dataSize,
                     std::vector<int16_t>* pcm);

}  // namespace sound
