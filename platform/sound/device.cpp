/*
 * Implements a sound device whose buffers are Sources that feed a shared Mixer. Create takes the
 * system output and its destructor gives it back, while CreateOn only mixes into the caller's
 * mixer. Secondary buffers attach to the mixer when built and detach when destroyed. Callers Lock
 * a buffer, write PCM, then Unlock, which turns 8-bit data into the 16-bit samples the mixer
 * reads. Play, Stop, position, volume, pan and frequency change state under the mixer's lock, and
 * MixInto reads that state to add the buffer into the mix.
 */
#include "platform/sound/device.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/sound/output.h"

namespace sound {

namespace {

// Only PCM that the mixer can read directly is accepted, and blockAlign must equal the frame size,
// e.g. 4 for 16-bit stereo, because buffers use it as bytes per frame.
bool IsPlayableFormat(const WaveFormat& f) {
    return f.formatTag == kFormatPcm && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
           f.samplesPerSec >= kFrequencyMin && f.samplesPerSec <= kFrequencyMax;
}

}  // namespace

// ---- Device ----

std::unique_ptr<Device> Device::Create() {
    // The true flag makes the destructor release the output that was acquired here.
    if (!AcquireSystemOutput()) {
        return nullptr;
    }
    return std::unique_ptr<Device>(new Device(SystemMixer(), true));
}

// No system output is held, so destroying this device releases nothing.
std::unique_ptr<Device> Device::CreateOn(Mixer& mixer) { return std::unique_ptr<Device>(new Device(mixer, false)); }

Device::~Device() {
    if (systemOutput_) {
        ReleaseSystemOutput();
    }
}

int32_t Device::SetCooperativeLevel(int32_t level) {
    // The level is only stored; no method here reads it back.
    if (level != kCooperativeNormal && level != kCooperativePriority) {
        return kErrInvalidParam;
    }
    cooperativeLevel_ = level;
    return kOk;
}

int32_t Device::CreateBuffer(const BufferDesc& desc, std::unique_ptr<Buffer>* buffer) {
    if (!buffer || desc.size != sizeof(BufferDesc)) {
        return kErrInvalidParam;
    }
    // From here on, every failure leaves *buffer empty.
    buffer->reset();
    if (desc.flags & kBufferPrimary) {
        // The primary buffer takes no size or format; it stands for the output itself.
        if (desc.bufferBytes != 0 || desc.format) {
            return kErrInvalidParam;
        }
        WaveFormat out{kFormatPcm, kDeviceChannels, kDeviceRate, kDeviceRate * 4, 4, 16};
        // The primary buffer has zero bytes and is never attached to the mixer, so it plays
        // nothing.
        buffer->reset(new Buffer(mixer_, desc.flags, out, 0, true));
        return kOk;
    }
    if (!desc.format || desc.bufferBytes == 0) {
        return kErrInvalidParam;
    }
    if (!IsPlayableFormat(*desc.format)) {
        return kErrBadFormat;
    }
    // At least one whole frame is required, so frames_ is never zero for a secondary buffer.
    if (desc.bufferBytes < desc.format->blockAlign || desc.bufferBytes > 0x0FFFFFFF) {
        return kErrInvalidParam;
    }
    buffer->reset(new Buffer(mixer_, desc.flags, *desc.format, desc.bufferBytes, false));
    return kOk;
}

int32_t Device::GetCaps(Caps* caps) {
    if (!caps || caps->size != sizeof(Caps)) {
        return kErrInvalidParam;
    }
    // The mixer converts everything, so every primary format is available.
    caps->flags = kCapsPrimaryMono | kCapsPrimaryStereo | kCapsPrimary8Bit | kCapsPrimary16Bit;
    caps->minSecondaryRate = kFrequencyMin;
    caps->maxSecondaryRate = kFrequencyMax;
    return kOk;
}

int32_t Device::SetSpeakerConfig(uint32_t config) {
    speakerConfig_ = config;
    return kOk;
}

int32_t Device::GetSpeakerConfig(uint32_t* config) {
    if (!config) {
        return kErrInvalidParam;
    }
    *config = speakerConfig_;
    return kOk;
}

int32_t Device::EnumerateDevices(EnumCallback callback, void* context) {
    if (!callback) {
        return kErrInvalidParam;
    }
    std::vector<std::string> names;
    if (!ListOutputDevices(&names)) {
        return kErrNoDriver;
    }
    for (const std::string& name : names) {
        if (!callback(name.c_str(), context)) {
            break;
        }
    }
    return kOk;
}

// ---- Buffer ----

Buffer::Buffer(Mixer& mixer, uint32_t flags, const WaveFormat& format, uint32_t bytes, bool primary)
    : mixer_(mixer), flags_(flags), format_(format), primary_(primary), bytes_(bytes) {
    if (primary_) {
        return;
    }
    // Trailing bytes that do not make a whole frame are never played: 10 bytes of 16-bit stereo
    // give 2 frames.
    frames_ = bytes_ / format_.blockAlign;
    frequency_ = format_.samplesPerSec;
    step_ = StepForRate(frequency_);
    if (format_.bitsPerSample == 16) {
        // 16-bit data is played where it is written; keep it 2-byte aligned.
        converted_.assign((bytes_ + 1) / 2, 0);
        samples_ = converted_.data();
    } else {
        // 0x80 is silence for unsigned 8-bit data; converted_ holds one 16-bit sample per channel
        // per whole frame and is filled by Unlock.
        raw_.assign(bytes_, 0x80);
        converted_.assign(static_cast<size_t>(frames_) * format_.channels, 0);
        samples_ = converted_.data();
    }
    // Attaching under the mixer's lock keeps a mix pass that is already running from seeing the
    // buffer half added; the destructor detaches the same way.
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    mixer_.Attach(this);
}

Buffer::~Buffer() {
    if (primary_) {
        return;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    mixer_.Detach(this);
}

int32_t Buffer::Lock(uint8_t** data, uint32_t* bytes) {
    if (primary_ || !data || !bytes) {
        return kErrInvalidCall;
    }
    *data = format_.bitsPerSample == 16 ? reinterpret_cast<uint8_t*>(converted_.data()) : raw_.data();
    *bytes = bytes_;
    return kOk;
}

int32_t Buffer::Unlock() {
    if (primary_) {
        return kErrInvalidCall;
    }
    // Converts only whole frames: 0x80 gives 0, 0x00 gives -32768 and 0xFF gives 32512, all under
    // the lock so a mix never reads samples that are partly converted.
    if (format_.bitsPerSample == 8) {
        std::lock_guard<std::mutex> lock(mixer_.Lock());
        const size_t n = converted_.size();
        for (size_t i = 0; i < n; ++i) {
            converted_[i] = static_cast<int16_t>((raw_[i] - 128) * 256);
        }
    }
    return kOk;
}

int32_t Buffer::Play(uint32_t flags) {
    if (primary_) {
        return kErrInvalidCall;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    // A buffer with no frames never starts playing, and pos_ is not reset, so Play resumes from
    // where the buffer stopped.
    playing_ = frames_ > 0;
    looping_ = (flags & kPlayLooping) != 0;
    return kOk;
}

int32_t Buffer::Stop() {
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    playing_ = false;
    return kOk;
}

int32_t Buffer::GetStatus(uint32_t* status) {
    if (!status) {
        return kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    *status = playing_ ? (kStatusPlaying | (looping_ ? kStatusLooping : 0)) : 0;
    return kOk;
}

int32_t Buffer::GetCurrentPosition(uint32_t* bytes) {
    if (primary_ || !bytes) {
        return kErrInvalidCall;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    *bytes = static_cast<uint32_t>(pos_ >> 32) * format_.blockAlign;
    return kOk;
}

int32_t Buffer::SetCurrentPosition(uint32_t bytes) {
    if (primary_) {
        return kErrInvalidCall;
    }
    if (bytes >= bytes_) {
        return kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    // Rounds down to a frame start and clears the fraction: byte 7 with blockAlign 4 becomes frame
    // 1.
    pos_ = static_cast<uint64_t>(bytes / format_.blockAlign) << 32;
    return kOk;
}

int32_t Buffer::SetVolume(int32_t hundredthsDb) {
    if (!(flags_ & kBufferCtrlVolume)) {
        return kErrControlUnavailable;
    }
    if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax) {
        return kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    volume_ = hundredthsDb;
    // Recomputed under the lock so that the mixer always reads a left and right gain that belong
    // together.
    UpdateGains();
    return kOk;
}

int32_t Buffer::GetVolume(int32_t* hundredthsDb) {
    if (!(flags_ & kBufferCtrlVolume)) {
        return kErrControlUnavailable;
    }
    if (!hundredthsDb) {
        return kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    *hundredthsDb = volume_;
    return kOk;
}

int32_t Buffer::SetPan(int32_t pan) {
    if (!(flags_ & kBufferCtrlPan)) {
        return kErrControlUnavailable;
    }
    if (pan < kPanLeft || pan > kPanRight) {
        return kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    pan_ = pan;
    UpdateGains();
    return kOk;
}

int32_t Buffer::GetPan(int32_t* pan) {
    if (!(flags_ & kBufferCtrlPan)) {
        return kErrControlUnavailable;
    }
    if (!pan) {
        return kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    *pan = pan_;
    return kOk;
}

int32_t Buffer::SetFrequency(uint32_t hz) {
    if (!(flags_ & kBufferCtrlFrequency) || primary_) {
        return kErrControlUnavailable;
    }
    if (hz == kFrequencyOriginal) {
        // The original rate is then range-checked like any other value.
        hz = format_.samplesPerSec;
    }
    if (hz < kFrequencyMin || hz > kFrequencyMax) {
        return kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    frequency_ = hz;
    // The new step takes effect on the next mix pass.
    step_ = StepForRate(hz);
    return kOk;
}

int32_t Buffer::GetFrequency(uint32_t* hz) {
    if (!(flags_ & kBufferCtrlFrequency) || primary_) {
        return kErrControlUnavailable;
    }
    if (!hz) {
        return kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mixer_.Lock());
    *hz = frequency_;
    return kOk;
}

int32_t Buffer::SetFormat(const WaveFormat& format) {
    if (!primary_) {
        return kErrInvalidCall;
    }
    if (!IsPlayableFormat(format)) {
        return kErrBadFormat;
    }
    // The output keeps running at 44100 Hz stereo 16-bit; the mixer converts to it.
    format_ = format;
    return kOk;
}

int32_t Buffer::GetFormat(WaveFormat* format) {
    if (!format) {
        return kErrInvalidParam;
    }
    *format = format_;
    return kOk;
}

void Buffer::UpdateGains() { StereoGains(volume_, pan_, &gainLeft_, &gainRight_); }

void Buffer::MixInto(int32_t* acc, int frames) {
    if (!playing_) {
        return;
    }
    int done = 0;
    // MixResampled can stop at the buffer's end before filling the request, so the loop continues
    // after a wrap; acc holds interleaved stereo, hence the offset of 2*done.
    while (done < frames) {
        done += MixResampled(samples_, format_.channels, frames_, frames_, pos_, step_, gainLeft_, gainRight_,
                             acc + 2 * done, frames - done);
        if ((pos_ >> 32) >= frames_) {
            if (!looping_) {
                // A finished one-shot buffer rests at its start, ready to play again.
                pos_ = 0;
                playing_ = false;
                return;
            }
            // Wrapping keeps the fractional overshoot: with 100 frames, position 100.25 becomes
            // 0.25.
            pos_ %= static_cast<uint64_t>(frames_) << 32;
        }
    }
}

}  // namespace sound
