/*
 * Loads the three sound kinds: WAV and Ogg Vorbis files are decoded whole into PCM and copied into
 * one static buffer on the engine's device, while MP3 files are opened as a streaming player. Each
 * Load first drops what the object held, so a failed reload leaves no old sound behind. Without a
 * device no buffer can be made, which leaves the buffer-based sounds empty.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/audio_state.h"
#include "engine/audio/riff_reader.h"
#include "engine/audio/sound.h"
#include "platform/bytes.h"
#include "platform/os/files.h"
#include "platform/sound/convert.h"
#include "platform/sound/device.h"
#include "platform/sound/ogg_file.h"
#include "platform/stream/mp3_stream.h"

namespace {

// Nothing bigger can become a sound buffer, so larger files are not read at all.
constexpr size_t kMaxSoundFileBytes = 0x20000000;
// Largest byte count a buffer is given; decoded data is checked against it before being narrowed
// to 32 bits.
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;

// Reads the little-endian format fields at byte offsets 0, 2, 4, 8, 12 and 14 of a format chunk.
sound::WaveFormat ReadFormat(const uint8_t* p) {
    auto u16 = [p](int at) { return bytes::Le16(p + at); };
    auto u32 = [p](int at) { return bytes::Le32(p + at); };
    sound::WaveFormat f;
    f.formatTag = u16(0);
    f.channels = u16(2);
    f.samplesPerSec = u32(4);
    f.avgBytesPerSec = u32(8);
    f.blockAlign = u16(12);
    f.bitsPerSample = u16(14);
    return f;
}

sound::WaveFormat PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    sound::WaveFormat f;
    f.formatTag = sound::kFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    // For stereo 16-bit at 44100 Hz: blockAlign is 2 * 16 / 8 = 4 and avgBytesPerSec is 176400.
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = bits;
    return f;
}

// Creates a static buffer on the engine's device and fills it; none without a device.
std::unique_ptr<sound::Buffer> MakeFilledBuffer(uint32_t flags, const sound::WaveFormat& format, const void* data,
                                                uint32_t bytes) {
    sound::Device* device = gAudio.device;
    if (!device) {
        return nullptr;
    }
    sound::BufferDesc desc;
    desc.flags = flags;
    desc.bufferBytes = bytes;
    desc.format = &format;
    std::unique_ptr<sound::Buffer> buffer;
    if (device->CreateBuffer(desc, &buffer) < 0) {
        return nullptr;
    }
    uint8_t* target = nullptr;
    uint32_t room = 0;
    // The copy needs the locked room to hold every byte; any failure drops the new buffer.
    if (buffer->Lock(&target, &room) < 0 || room < bytes) {
        return nullptr;
    }
    std::memcpy(target, data, bytes);
    if (buffer->Unlock() < 0) {
        return nullptr;
    }
    return buffer;
}

}  // namespace

int32_t WavSound::Load(const String& path) {
    // These flags let volume, frequency and pan be changed after loading.
    constexpr uint32_t kFlags = sound::kBufferCtrlFrequency | sound::kBufferCtrlPan | sound::kBufferCtrlVolume |
                                sound::kBufferCtrlPositionNotify;
    buffer.reset();
    std::vector<uint8_t> file;
    WaveChunks chunks;
    // Files above kMaxSoundFileBytes or not parsed as RIFF WAVE fail before any buffer exists.
    if (!os::ReadWholeFile(path.Text(), file, kMaxSoundFileBytes) || !ReadRiffWave(file.data(), file.size(), &chunks)) {
        return kSoundFail;
    }
    sound::WaveFormat format = ReadFormat(chunks.format);
    const void* data = chunks.data;
    uint32_t dataSize = chunks.dataSize;
    std::vector<int16_t> converted;
    if (format.formatTag != sound::kFormatPcm) {
        // Compressed formats are decoded to mono 16-bit samples at the converter's fixed rate; its
        // error code is passed back.
        int32_t result =
            sound::ConvertToPcm(chunks.format, chunks.formatSize, chunks.data, chunks.dataSize, &converted);
        if (result < 0) {
            return result;
        }
        if (converted.size() * sizeof(int16_t) > kMaxBufferBytes) {
            return kSoundFail;
        }
        format = PcmFormat(1, sound::kConvertedRate, 16);
        data = converted.data();
        dataSize = static_cast<uint32_t>(converted.size() * sizeof(int16_t));
    }
    buffer = MakeFilledBuffer(kFlags, format, data, dataSize);
    return buffer ? 0 : kSoundFail;
}

int32_t OggSound::Load(const String& path) {
    buffer.reset();
    std::FILE* file = os::OpenFile(path.Text(), "rb");
    if (!file) {
        // An unopenable file reports 0 and leaves no buffer.
        return 0;
    }
    sound::OggVorbisFile* stream = nullptr;
    if (sound::OggOpen(file, &stream) != 0) {
        // The stream did not take over the file, so it is closed here.
        std::fclose(file);
        return 0;
    }
    int channels = 0;
    long rate = 0;
    const int64_t total = sound::OggPcmTotal(stream, -1);
    // Only mono or stereo; the sample limit keeps total * 2 bytes * channels within
    // kMaxBufferBytes, e.g. 44100 stereo samples make 176400 bytes.
    if (sound::OggInfo(stream, -1, &channels, &rate) && channels >= 1 && channels <= 2 && rate > 0 &&
        rate <= 0x7FFFFFFF && total > 0 && total <= static_cast<int64_t>(kMaxBufferBytes / 4)) {
        const sound::WaveFormat format = PcmFormat(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16);
        const uint32_t predicted = static_cast<uint32_t>(total) * 2 * static_cast<uint32_t>(channels);
        std::vector<char> pcm(predicted);
        uint32_t position = 0;
        long last = 1;
        // OggRead returning 0 ends the stream; the loop also stops once the predicted size is
        // filled.
        while (last != 0 && position < predicted) {
            last = sound::OggRead(stream, pcm.data() + position, static_cast<int>(predicted - position), 0, 2, 1);
            if (last < 0) {
                break;  // a damaged page: keep what was decoded before it
            }
            position += static_cast<uint32_t>(last);
        }
        // The buffer holds what was actually decoded, never more than predicted.
        buffer = MakeFilledBuffer(0, format, pcm.data(), position);
    }
    sound::OggClear(stream);  // closes the file too
    // Reports 1 once the stream opened, whether or not a buffer was made.
    return 1;
}

int32_t Mp3Sound::Load(const String& path) {
    graph.reset();
    state = kNothing;
    // Names match without regard to case, as for every file the game opens.
    const std::string found = os::FindExistingPath(path.Text());
    // An empty result means no case-insensitive match, so the path is tried as given.
    graph = stream::Player::Open(found.empty() ? path.Text() : found.c_str());
    if (!graph) {
        return kSoundFail;
    }
    state = kStopped;
    return 0;
}
