#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound/mixer.h"

typedef struct mpg123_handle_struct mpg123_handle;

// Streamed MP3 playback: the file is decoded in small chunks on the mixing thread as the
// voice plays, never whole. Times are in 100-nanosecond units.
namespace stream {

class Player : public sound::Source {
public:
    // Opens an MP3 file. With no mixer given it plays on the system output, or silently when
    // there is no audio device (its state and position calls still work). Null when the file
    // cannot be opened or holds no MPEG audio.
    static std::unique_ptr<Player> Open(const char* path, sound::Mixer* mixer = nullptr);
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int32_t Run();
    int32_t Pause();
    int32_t Stop();  // the position is kept
    int32_t SetPosition(int64_t time);
    int32_t GetPosition(int64_t* time);
    int32_t GetDuration(int64_t* time);
    bool AtEnd();
    int32_t SetVolume(int32_t hundredthsDb);  // -10000..0
    int32_t GetVolume(int32_t* hundredthsDb);

    int rate() const { return rate_; }
    int channels() const { return channels_; }

    void MixInto(int32_t* acc, int frames) override;

private:
    Player() = default;
    bool Refill();
    int64_t CurrentFrame() const;

    mpg123_handle* handle_ = nullptr;
    sound::Mixer* mixer_ = nullptr;
    bool systemOutput_ = false;
    std::mutex ownLock_;  // stands in for the mixer's lock when there is no output
    std::mutex& Lock() { return mixer_ ? mixer_->Lock() : ownLock_; }

    int rate_ = 0;
    int channels_ = 0;
    int64_t durationFrames_ = 0;
    bool running_ = false;
    bool decoderDone_ = false;  // the decoder has nothing more
    bool finished_ = false;     // and everything it gave has been played
    int32_t volume_ = 0;
    int32_t gain_ = 65536;

    // Decoded frames not yet played; frame 0 may be the last frame of the previous chunk,
    // kept for interpolation across the chunk boundary.
    std::vector<int16_t> chunk_;
    std::vector<unsigned char> decodeBuffer_;
    int64_t chunkBase_ = 0;  // stream frame number of chunk_ frame 0
    uint64_t pos_ = 0;       // 32.32 position inside chunk_
    uint64_t step_ = 0;
};

}  // namespace stream
