#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

// The software mixer behind the output device: every playing voice is added into a 32-bit
// accumulator at the device rate (44100 Hz stereo), then clipped to 16 bits.
namespace sound {

// Something the mixer pulls from. MixInto runs with the mixer's lock held and adds at
// most `frames` stereo frames into `acc` (interleaved left, right).
class Source {
public:
    virtual ~Source() = default;
    virtual void MixInto(int32_t* acc, int frames) = 0;
};

class Mixer {
public:
    // Fills `out` with `frames` interleaved stereo 16-bit frames. The output device's
    // thread calls this; tests and benchmarks may call it directly on a mixer of their own.
    void Mix(int16_t* out, int frames);

    // The lock shared by the mixing thread and every call that changes a voice.
    std::mutex& Lock() { return mutex_; }

    // Both expect the lock to be held.
    void Attach(Source* source);
    void Detach(Source* source);

private:
    std::mutex mutex_;
    std::vector<Source*> sources_;
    std::vector<int32_t> acc_;
};

// Linear gain in 16.16 fixed point for an attenuation in hundredths of a decibel;
// -10000 and below is silence.
int32_t GainFromHundredthsDb(int32_t hundredths);

// Left and right gains for a volume and a pan (both in hundredths of a decibel): the side
// opposite to the pan is attenuated by the pan amount.
void StereoGains(int32_t volume, int32_t pan, int32_t* left, int32_t* right);

// Adds resampled 16-bit PCM (`channels` 1 or 2) into `acc`. `pos` and `step` are 32.32
// fixed-point frame positions in the source; frames at or past `end` are not played, and
// frames below `avail` may be read for interpolation. Returns the number of output frames
// written; fewer than `frames` means the source reached `end`.
int MixResampled(const int16_t* samples, int channels, uint32_t end, uint32_t avail, uint64_t& pos, uint64_t step,
                 int32_t gainLeft, int32_t gainRight, int32_t* acc, int frames);

// The 32.32 step that plays `rate` source frames per second at the device rate.
uint64_t StepForRate(uint32_t rate);

}  // namespace sound
