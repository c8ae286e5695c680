#pragma once
#include <cstdint>

// Values shared by the sound device, its buffers and the MP3 stream. Results follow the
// usual convention: 0 or positive is success, negative is failure.
namespace sound {

constexpr int32_t kOk = 0;
constexpr int32_t kErrGeneric = static_cast<int32_t>(0x80004005u);
constexpr int32_t kErrInvalidParam = static_cast<int32_t>(0x80070057u);
constexpr int32_t kErrOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t kErrInvalidCall = static_cast<int32_t>(0x88780032u);
constexpr int32_t kErrControlUnavailable = static_cast<int32_t>(0x8878001Eu);
constexpr int32_t kErrBadFormat = static_cast<int32_t>(0x88780064u);
constexpr int32_t kErrNoDriver = static_cast<int32_t>(0x88780078u);

inline bool Succeeded(int32_t result) { return result >= 0; }

// The rate, channel count and sample size of the one output device.
constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;

constexpr uint16_t kFormatPcm = 1;

// A wave format record as stored in a WAV file's "fmt " chunk (the first 16 bytes).
struct WaveFormat {
    uint16_t formatTag = kFormatPcm;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// Buffer capability flags.
constexpr uint32_t kBufferPrimary = 0x00000001;
constexpr uint32_t kBufferCtrl3D = 0x00000010;
constexpr uint32_t kBufferCtrlFrequency = 0x00000020;
constexpr uint32_t kBufferCtrlPan = 0x00000040;
constexpr uint32_t kBufferCtrlVolume = 0x00000080;
constexpr uint32_t kBufferCtrlPositionNotify = 0x00000100;

struct BufferDesc {
    uint32_t size = sizeof(BufferDesc);
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;            // 0 for the primary buffer
    const WaveFormat* format = nullptr;  // none for the primary buffer
};

// Buffer status bits.
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusLooping = 0x4;

// Play flags.
constexpr uint32_t kPlayLooping = 0x1;

// Limits of the buffer controls.
constexpr int32_t kVolumeMin = -10000;  // hundredths of a decibel; this is silence
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;
constexpr uint32_t kFrequencyOriginal = 0;
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 200000;

// Device capability flags.
constexpr uint32_t kCapsPrimaryMono = 0x1;
constexpr uint32_t kCapsPrimaryStereo = 0x2;
constexpr uint32_t kCapsPrimary8Bit = 0x4;
constexpr uint32_t kCapsPrimary16Bit = 0x8;

// The capability record; its size must be set by the caller (96 bytes).
struct Caps {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t minSecondaryRate = 0;
    uint32_t maxSecondaryRate = 0;
    uint32_t reserved[20] = {};
};
static_assert(sizeof(Caps) == 96);

constexpr int32_t kCooperativeNormal = 1;
constexpr int32_t kCooperativePriority = 2;

constexpr uint32_t kSpeakerStereo = 4;

}  // namespace sound
