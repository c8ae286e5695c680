// Outside bytes as an AVI file: the stream header, the frame decoder and the scaler into
// the 256x256 frame buffer, with frames asked for forward, repeated, past the end and
// backward, as playback does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/avi/ffmpeg/frame_decoder.h"
#include "platform/avi/ffmpeg/frame_drawer.h"
#include "platform/avi/ffmpeg/video_stream.h"
#include "platform/os/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = os::PrivateTempDir() + "fuzz.avi";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto stream = avi::VideoStream::Open(path);
    if (!stream) return 0;
    uint32_t length = stream->Info().length;
    stream->SampleToTime(length);
    auto decoder = avi::FrameDecoder::Open(*stream);
    if (!decoder) return 0;
    avi::FrameDrawer drawer;
    static std::vector<uint32_t> buffer(size_t(avi::kFrameBufferSide) * avi::kFrameBufferSide);
    const uint32_t order[] = {0, 1, 1, 3, length, 2, 0, length + 5};
    for (uint32_t n : order) {
        if (const AVFrame* frame = decoder->GetFrame(n)) drawer.Draw(*frame, buffer.data());
    }
    return 0;
}
