#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/mixer.h"
#include "platform/sound/sound_types.h"

// The sound device and its buffers: static buffers of PCM (any rate, 8 or 16 bits, mono or
// stereo) that play once or looping into the shared mixer, with volume, pan and frequency
// controls where the buffer was created with them.
namespace sound {

class Device;

class Buffer : public Source {
public:
    ~Buffer() override;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Gives the whole buffer for writing; Unlock makes what was written playable.
    int32_t Lock(uint8_t** data, uint32_t* bytes);
    int32_t Unlock();

    int32_t Play(uint32_t flags);  // kPlayLooping or 0; a playing buffer keeps its position
    int32_t Stop();                // the position is kept
    int32_t GetStatus(uint32_t* status);
    int32_t GetCurrentPosition(uint32_t* bytes);
    int32_t SetCurrentPosition(uint32_t bytes);

    int32_t SetVolume(int32_t hundredthsDb);  // -10000..0
    int32_t GetVolume(int32_t* hundredthsDb);
    int32_t SetPan(int32_t pan);  // -10000 (left) .. 10000 (right)
    int32_t GetPan(int32_t* pan);
    int32_t SetFrequency(uint32_t hz);  // 0 restores the format's rate
    int32_t GetFrequency(uint32_t* hz);

    // Primary buffer only: the format the device is asked to run at.
    int32_t SetFormat(const WaveFormat& format);
    int32_t GetFormat(WaveFormat* format);

    void MixInto(int32_t* acc, int frames) override;

private:
    friend class Device;
    Buffer(Mixer& mixer, uint32_t flags, const WaveFormat& format, uint32_t bytes, bool primary);
    void UpdateGains();

    Mixer& mixer_;
    const uint32_t flags_;
    WaveFormat format_;
    const bool primary_;
    uint32_t bytes_ = 0;
    uint32_t frames_ = 0;
    std::vector<uint8_t> raw_;          // what Lock hands out
    std::vector<int16_t> converted_;    // 8-bit data as 16-bit samples
    const int16_t* samples_ = nullptr;  // what the mixer reads
    bool playing_ = false;
    bool looping_ = false;
    uint64_t pos_ = 0;  // 32.32 frame position
    uint64_t step_ = 0;
    uint32_t frequency_ = 0;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    int32_t gainLeft_ = 65536;
    int32_t gainRight_ = 65536;
};

class Device {
public:
    // The device on the system output; null when there is no usable audio device.
    static std::unique_ptr<Device> Create();
    // A device mixing into `mixer` with no system output (the caller pulls the mix).
    static std::unique_ptr<Device> CreateOn(Mixer& mixer);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    int32_t SetCooperativeLevel(int32_t level);
    int32_t CreateBuffer(const BufferDesc& desc, std::unique_ptr<Buffer>* buffer);
    int32_t GetCaps(Caps* caps);
    int32_t SetSpeakerConfig(uint32_t config);
    int32_t GetSpeakerConfig(uint32_t* config);

    // Calls `callback` with each playback device's description until it returns false.
    using EnumCallback = bool (*)(const char* description, void* context);
    static int32_t EnumerateDevices(EnumCallback callback, void* context);

    Mixer& mixer() { return mixer_; }

private:
    Device(Mixer& mixer, bool systemOutput) : mixer_(mixer), systemOutput_(systemOutput) {}
    Mixer& mixer_;
    bool systemOutput_;
    int32_t cooperativeLevel_ = 0;
    uint32_t speakerConfig_ = kSpeakerStereo;
};

}  // namespace sound
