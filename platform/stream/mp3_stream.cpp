/*
 * Streams an MP3 file through mpg123 into a mixer. Open checks the file, records its format and
 * length and attaches the player as a mixer source. After that the mixing thread calls MixInto,
 * which decodes more frames through Refill only when playback reaches the end of the decoded
 * chunk. Control calls take the same lock as the mixing pass, so they never see a chunk halfway
 * through an update. The position is the stream frame number of the chunk's first frame plus a
 * 32.32 offset into the chunk.
 */
#include "platform/stream/mp3_stream.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/os/last_error.h"
#include "platform/sound/output.h"
#include "platform/sound/sound_types.h"

namespace stream {

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;  // 100-nanosecond units
constexpr size_t kDecodeBytes = 16384;

bool InitLibrary() {
    // mpg123_init runs once, on the first call; a failure is remembered, so every later Open fails
    // as well.
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

}  // namespace

std::unique_ptr<Player> Player::Open(const char* path, sound::Mixer* mixer) {
    if (!path || !InitLibrary()) {
        os::SetLastError("cannot start the MP3 decoder");
        return nullptr;
    }
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) {
        os::SetLastError(std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(err));
        return nullptr;
    }
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Signed 16-bit at the stream's own rate and channel count; the mixer resamples.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    // mpg123 keeps the descriptor open, so the file stays readable after it is deleted.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_open(h, path) != MPG123_OK || mpg123_scan(h) != MPG123_OK ||
        mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2)) {
        const char* reason = mpg123_strerror(h);
        os::SetLastError(std::string("cannot play ") + path + " as MP3" +
                         (reason && *reason ? std::string(": ") + reason : std::string()));
        mpg123_delete(h);
        return nullptr;
    }
    const off_t length = mpg123_length(h);
    if (length <= 0) {
        os::SetLastError(std::string("cannot play ") + path + " as MP3: no length");
        mpg123_delete(h);
        return nullptr;
    }

    std::unique_ptr<Player> p(new Player);
    p->handle_ = h;
    p->rate_ = static_cast<int>(rate);
    p->channels_ = channels;
    p->durationFrames_ = length;
    p->step_ = sound::StepForRate(static_cast<uint32_t>(rate));
    p->decodeBuffer_.resize(kDecodeBytes);
    // With no mixer and no device, mixer_ stays null: the player is never pulled, and Lock falls
    // back to ownLock_.
    if (mixer) {
        p->mixer_ = mixer;
    } else if (sound::AcquireSystemOutput()) {
        p->mixer_ = &sound::SystemMixer();
        p->systemOutput_ = true;
    }
    if (p->mixer_) {
        std::lock_guard<std::mutex> lock(p->mixer_->Lock());
        p->mixer_->Attach(p.get());
    }
    return p;
}

Player::~Player() {
    // Detaching under the lock before the handle is deleted means no mixing pass can still be
    // inside MixInto using it.
    if (mixer_) {
        std::lock_guard<std::mutex> lock(mixer_->Lock());
        mixer_->Detach(this);
    }
    if (systemOutput_) {
        sound::ReleaseSystemOutput();
    }
    mpg123_delete(handle_);
}

int32_t Player::Run() {
    std::lock_guard<std::mutex> lock(Lock());
    running_ = true;
    return sound::kOk;
}

int32_t Player::Pause() {
    std::lock_guard<std::mutex> lock(Lock());
    running_ = false;
    return sound::kOk;
}

int32_t Player::Stop() {
    std::lock_guard<std::mutex> lock(Lock());
    running_ = false;
    return sound::kOk;
}

// Callers hold Lock(). Before the end this is the frame now playing; once playback has finished it
// reports the full duration.
int64_t Player::CurrentFrame() const {
    if (finished_) {
        return durationFrames_;
    }
    return std::min(chunkBase_ + static_cast<int64_t>(pos_ >> 32), durationFrames_);
}

int32_t Player::SetPosition(int64_t time) {
    if (time < 0) {
        return sound::kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(Lock());
    // Split so that no time, however large, overflows on the way to a frame number.
    const int64_t seconds = std::min<int64_t>(time / kUnitsPerSecond, durationFrames_ / rate_ + 1);
    const int64_t frame =
        std::min(seconds * rate_ + (time % kUnitsPerSecond) * rate_ / kUnitsPerSecond, durationFrames_);
    // mpg123_seek returns the frame it actually reached, and that frame becomes the new chunk
    // base.
    off_t at = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
    if (at < 0) {
        return sound::kErrGeneric;
    }
    // The decoded chunk belongs to the old position, so it is dropped and the next mixing pass
    // decodes from the new one.
    chunk_.clear();
    chunkBase_ = at;
    pos_ = 0;
    decoderDone_ = false;
    finished_ = false;
    return sound::kOk;
}

int32_t Player::GetPosition(int64_t* time) {
    if (!time) {
        return sound::kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(Lock());
    *time = CurrentFrame() * kUnitsPerSecond / rate_;
    return sound::kOk;
}

int32_t Player::GetDuration(int64_t* time) {
    if (!time) {
        return sound::kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(Lock());
    *time = durationFrames_ * kUnitsPerSecond / rate_;
    return sound::kOk;
}

// Each call takes the lock itself, so AtEnd must not be called with Lock() held, because
// std::mutex is not recursive.
bool Player::AtEnd() {
    int64_t now = 0;
    int64_t duration = 0;
    GetPosition(&now);
    GetDuration(&duration);
    return now >= duration;
}

int32_t Player::SetVolume(int32_t hundredthsDb) {
    if (hundredthsDb < sound::kVolumeMin || hundredthsDb > sound::kVolumeMax) {
        return sound::kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(Lock());
    volume_ = hundredthsDb;
    // Both sides get the same gain; the player has no pan.
    gain_ = sound::GainFromHundredthsDb(hundredthsDb);
    return sound::kOk;
}

int32_t Player::GetVolume(int32_t* hundredthsDb) {
    if (!hundredthsDb) {
        return sound::kErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(Lock());
    *hundredthsDb = volume_;
    return sound::kOk;
}

bool Player::Refill() {
    const size_t frameSamples = static_cast<size_t>(channels_);
    const size_t frames = chunk_.size() / frameSamples;
    if (frames > 0) {
        // Keep the last frame in front for interpolation into the new chunk.
        const size_t drop = frames - 1;
        std::memmove(chunk_.data(), chunk_.data() + drop * frameSamples, frameSamples * sizeof(int16_t));
        chunk_.resize(frameSamples);
        chunkBase_ += static_cast<int64_t>(drop);
        pos_ -= static_cast<uint64_t>(drop) << 32;
    }
    // Reads that return OK or a format change with no samples are retried, up to 64 times.
    for (int empty = 0; empty < 64; ++empty) {
        size_t got = 0;
        int r = mpg123_read(handle_, decodeBuffer_.data(), decodeBuffer_.size(), &got);
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            if (channels != channels_ && channels >= 1 && channels <= 2) {
                // The carried frame no longer fits the layout; start the chunk afresh.
                chunkBase_ += static_cast<int64_t>(pos_ >> 32);
                chunk_.clear();
                pos_ = 0;
                channels_ = channels;
            }
            // Later frames are resampled at the new rate; durationFrames_ is not recomputed.
            if (rate > 0) {
                rate_ = static_cast<int>(rate);
                step_ = sound::StepForRate(static_cast<uint32_t>(rate));
            }
        }
        const size_t samples = got / sizeof(int16_t);
        if (samples > 0) {
            const size_t old = chunk_.size();
            chunk_.resize(old + samples);
            std::memcpy(chunk_.data() + old, decodeBuffer_.data(), samples * sizeof(int16_t));
            // One read with samples is enough for a call; MixInto calls again when those frames
            // are used up.
            return true;
        }
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            // The end, or a stream too damaged to go on: either way nothing more plays.
            decoderDone_ = true;
            return false;
        }
    }
    decoderDone_ = true;  // a decoder that keeps giving nothing is treated as ended
    return false;
}

void Player::MixInto(int32_t* acc, int frames) {
    if (!running_ || finished_) {
        return;
    }
    // done counts output frames filled so far; acc + 2 * done is where they go because acc is
    // interleaved stereo.
    int done = 0;
    while (done < frames) {
        const uint32_t available = static_cast<uint32_t>(chunk_.size() / channels_);
        // While more may come, the last frame waits for its successor.
        const uint32_t end = decoderDone_ ? available : (available > 0 ? available - 1 : 0);
        // A failed Refill sets decoderDone_, so the next round plays out the held last frame and
        // then finishes.
        if ((pos_ >> 32) >= end) {
            if (decoderDone_) {
                finished_ = true;
                return;
            }
            Refill();
            continue;
        }
        // At least one frame is written here because pos_ is below end, so the loop always
        // advances.
        done += sound::MixResampled(chunk_.data(), channels_, end, available, pos_, step_, gain_, gain_, acc + 2 * done,
                                    frames - done);
    }
}

}  // namespace stream
