/*
 * Sums every attached source into a 32-bit stereo accumulator and clips the sum to 16 bits. It
 * also supplies the fixed-point helpers those sources use: decibel-to-gain conversion, pan
 * splitting, rate-to-step conversion and a linearly interpolating resampler. Mix holds the mixer's
 * mutex for the whole pass, so sources never run at the same time as voice calls that take the
 * same lock.
 */
#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/sound_types.h"

namespace sound {

void Mixer::Mix(int16_t* out, int frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t samples = static_cast<size_t>(frames) * 2;
    // acc_ only ever grows, so once it is large enough a pass allocates nothing; only the first
    // frames * 2 entries are cleared and used.
    if (acc_.size() < samples) {
        acc_.resize(samples);
    }
    std::fill(acc_.begin(), acc_.begin() + samples, 0);
    for (Source* source : sources_) {
        source->MixInto(acc_.data(), frames);
    }
    // Clip, never wrap: a loud mix saturates instead of turning into noise.
    for (size_t i = 0; i < samples; ++i) {
        // For example, two loud voices summing to 40000 come out as 32767.
        out[i] = static_cast<int16_t>(std::clamp(acc_[i], -32768, 32767));
    }
}

void Mixer::Attach(Source* source) {
    // Attaching a source twice is ignored, so no source is mixed twice in one pass.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
        sources_.push_back(source);
    }
}

void Mixer::Detach(Source* source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

int32_t GainFromHundredthsDb(int32_t hundredths) {
    if (hundredths <= kVolumeMin) {
        return 0;
    }
    if (hundredths >= 0) {
        return 65536;
    }
    // The exponent is hundredths / 2000 because dB / 20 with dB = hundredths / 100; for example
    // -600 gives 65536 * 10^-0.3, about 32846, roughly half amplitude.
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredths / 2000.0)));
}

// A volume of -500 with a pan of 1000 gives the left side the gain for -1500 and the right side
// the gain for -500; a negative pan attenuates the right side instead.
void StereoGains(int32_t volume, int32_t pan, int32_t* left, int32_t* right) {
    *left = GainFromHundredthsDb(volume - std::max(pan, 0));
    *right = GainFromHundredthsDb(volume + std::min(pan, 0));
}

// For example, 22050 gives 1 << 31, half a source frame per output frame, and 44100 gives exactly
// 1 << 32.
uint64_t StepForRate(uint32_t rate) { return (static_cast<uint64_t>(rate) << 32) / kDeviceRate; }

namespace {

template <int Channels>
int MixChannels(const int16_t* s, uint32_t end, uint32_t avail, uint64_t& pos, uint64_t step, int32_t gl, int32_t gr,
                int32_t* acc, int frames) {
    int n = 0;
    uint64_t p = pos;
    for (; n < frames; ++n) {
        // i is the whole source frame; the loop stops before using any frame at or past end and
        // leaves pos there for the next call.
        const uint32_t i = static_cast<uint32_t>(p >> 32);
        if (i >= end) {
            break;
        }
        // 15 bits of fraction keep (s1 - s0) * f inside 32 bits.
        const int32_t f = static_cast<int32_t>((p >> 17) & 0x7FFF);
        const int16_t* a = s + static_cast<size_t>(i) * Channels;
        int32_t l = a[0];
        int32_t r = Channels == 2 ? a[1] : l;
        if (f != 0 && i + 1 < avail) {
            const int16_t* b = a + Channels;
            // For example, a fraction of 0x80000000 gives f = 16384, which adds half the
            // difference from a to b.
            l += ((b[0] - a[0]) * f) >> 15;
            r = Channels == 2 ? r + (((b[1] - a[1]) * f) >> 15) : l;
        }
        // The gains are 16.16, so 65536 leaves the sample unchanged.
        acc[2 * n] += (l * gl) >> 16;
        acc[2 * n + 1] += (r * gr) >> 16;
        p += step;
    }
    pos = p;
    return n;
}

}  // namespace

int MixResampled(const int16_t* samples, int channels, uint32_t end, uint32_t avail, uint64_t& pos, uint64_t step,
                 int32_t gainLeft, int32_t gainRight, int32_t* acc, int frames) {
    if (channels == 1) {
        return MixChannels<1>(samples, end, avail, pos, step, gainLeft, gainRight, acc, frames);
    }
    return MixChannels<2>(samples, end, avail, pos, step, gainLeft, gainRight, acc, frames);
}

}  // namespace sound
