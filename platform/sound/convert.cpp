/*
 * Rebuilds a WAV file in memory from a caller's "fmt " and "data" chunks, has libsndfile decode it
 * through read-only virtual I/O callbacks over that memory, mixes every channel down to mono, and
 * resamples the result to kConvertedRate. MemoryFile holds the bytes and the read position that
 * the callbacks share.
 */
#include "platform/sound/convert.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "platform/os/last_error.h"
#include "platform/sound/sound_types.h"

namespace sound {

namespace {

// A WAV file rebuilt in memory around the two chunks, read through libsndfile's
// virtual I/O.
struct MemoryFile {
    // The full RIFF image: a 12-byte RIFF/WAVE header, then the fmt chunk, then the data chunk.
    std::vector<uint8_t> bytes;
    // Read position; MemSeek keeps it within 0..bytes.size().
    sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) { return static_cast<MemoryFile*>(user)->bytes.size(); }

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // Any whence other than SEEK_SET or SEEK_CUR is treated as relative to the end of the bytes.
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : static_cast<sf_count_t>(f->bytes.size());
    sf_count_t target = base + offset;
    // A seek before the start or past the end fails with -1 and leaves pos unchanged.
    if (target < 0 || target > static_cast<sf_count_t>(f->bytes.size())) {
        return -1;
    }
    f->pos = target;
    return f->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t left = static_cast<sf_count_t>(f->bytes.size()) - f->pos;
    // Clamps the read to the bytes left, so reading at the end returns 0 and libsndfile sees end
    // of file.
    sf_count_t n = std::clamp<sf_count_t>(count, 0, std::max<sf_count_t>(left, 0));
    std::memcpy(ptr, f->bytes.data() + f->pos, static_cast<size_t>(n));
    f->pos += n;
    return n;
}

// Writing is refused because the file is only ever opened for reading.
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

int32_t ConvertToPcm(const uint8_t* formatChunk, size_t formatSize, const uint8_t* data, size_t dataSize,
                     std::vector<int16_t>* pcm) {
    // The limits keep the 32-bit RIFF and chunk sizes from overflowing; data may be null only when
    // dataSize is 0.
    if (!formatChunk || formatSize < 16 || !pcm || (!data && dataSize) || formatSize > 0xFFFF ||
        dataSize > 0x7FFFFFF0) {
        return kErrInvalidParam;
    }
    MemoryFile file;
    // RIFF chunks are word-aligned, so an odd fmt chunk gets a zero pad byte that its size field
    // does not count.
    const size_t padded = formatSize + (formatSize & 1);
    file.bytes.reserve(20 + padded + 8 + dataSize);
    PutTag(file.bytes, "RIFF");
    // RIFF size counts everything after itself: for formatSize 20 and dataSize 1000 it is
    // 4+8+20+8+1000 = 1040.
    Put32(file.bytes, static_cast<uint32_t>(4 + 8 + padded + 8 + dataSize));
    PutTag(file.bytes, "WAVE");
    PutTag(file.bytes, "fmt ");
    Put32(file.bytes, static_cast<uint32_t>(formatSize));
    file.bytes.insert(file.bytes.end(), formatChunk, formatChunk + formatSize);
    if (formatSize & 1) {
        file.bytes.push_back(0);
    }
    PutTag(file.bytes, "data");
    Put32(file.bytes, static_cast<uint32_t>(dataSize));
    if (dataSize) {
        file.bytes.insert(file.bytes.end(), data, data + dataSize);
    }

    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) {
        os::SetLastError(std::string("cannot decode the compressed sound: ") + sf_strerror(nullptr));
        return kErrBadFormat;
    }
    // A positive channel count is required before it is used to size the block and divide the sum.
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(sf);
        return kErrBadFormat;
    }

    // Decode and mix down to mono.
    std::vector<int16_t> mono;
    std::vector<short> block(4096 * static_cast<size_t>(info.channels));
    for (;;) {
        sf_count_t got = sf_readf_short(sf, block.data(), 4096);
        if (got <= 0) {
            break;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            int32_t sum = 0;
            for (int c = 0; c < info.channels; ++c) {
                sum += block[static_cast<size_t>(i) * info.channels + c];
            }
            // Integer average of the frame's channels, e.g. stereo 1000 and -3000 give -1000.
            mono.push_back(static_cast<int16_t>(sum / info.channels));
        }
    }
    sf_close(sf);
    if (mono.empty()) {
        return kErrBadFormat;
    }

    // Resample to 22050 Hz by linear interpolation.
    const uint32_t rate = static_cast<uint32_t>(info.samplerate);
    if (rate == kConvertedRate) {
        *pcm = std::move(mono);
        return kOk;
    }
    // For 11025 Hz input, outCount is mono.size()*22050/11025, twice the input length.
    const uint64_t outCount = static_cast<uint64_t>(mono.size()) * kConvertedRate / rate;
    if (outCount == 0) {
        return kErrBadFormat;
    }
    pcm->resize(static_cast<size_t>(outCount));
    // A 32.32 fixed-point source step per output sample; 11025 Hz gives 2^31, half a source
    // sample.
    const uint64_t step = (static_cast<uint64_t>(rate) << 32) / kConvertedRate;
    uint64_t p = 0;
    for (uint64_t n = 0; n < outCount; ++n, p += step) {
        const size_t i = static_cast<size_t>(p >> 32);
        // The top 15 fraction bits as the interpolation weight; p = 2^31 gives 16384, so the
        // output is halfway between mono[0] and mono[1].
        const int32_t f = static_cast<int32_t>((p >> 17) & 0x7FFF);
        int32_t s = mono[i];
        // The last source sample has no right neighbour and is copied as it is.
        if (i + 1 < mono.size()) {
            s += ((mono[i + 1] - s) * f) >> 15;
        }
        (*pcm)[static_cast<size_t>(n)] = static_cast<int16_t>(s);
    }
    return kOk;
}

}  // namespace sound
