/*
 * Decodes a GIF87a or GIF89a file held in memory into screen-sized BGRA frames stored lowest row
 * first. Open reads the header and global colour table, then walks the blocks: a graphic control
 * extension is held as pending and handed to the next image, other extensions are skipped, and
 * each image goes through ReadImage, which lets DecodeGifImage write rows through a callback.
 * After the last block Composite fills every frame's transparent pixels from a running canvas by
 * its disposal method, so each stored frame is a complete picture. The accessors give null or 0
 * outside 0..frameCount_-1.
 */
#include "engine/video/gif_animation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/os/files.h"

namespace {

// Colours by index when the file has no colour table at all: index i takes entry i mod 16.
constexpr uint8_t kDefaultPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Indices reach at most the end code of a 9-bit minimum code size.
constexpr int32_t kIndexRange = 1024;

// Alpha in the top byte, then the entry's first, second and third byte: {255, 0, 0} with alpha 255
// gives 0xFFFF0000.
uint32_t Bgra(const uint8_t* rgb, uint32_t alpha) {
    return alpha << 24 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

// Copies n bytes into `out`; what the data lacks reads as zeros.
void ReadZeroFilled(GifBytes& in, uint8_t* out, size_t n) {
    // With 4 bytes left and 6 asked, 4 are copied, 2 zeroed, and the position stops at the end,
    // never past it.
    size_t have = std::min(n, in.size - in.position);
    std::memcpy(out, in.data + in.position, have);
    std::memset(out + have, 0, n - have);
    in.position += have;
}

// Little-endian: bytes 0x40, 0x01 give 320.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Skips data sub-blocks up to the zero size byte, which is left unread.
void SkipSubBlocks(GifBytes& in) {
    // Each size byte is followed by that many bytes; sizes 3 then 0 skip 4 bytes and stop on the
    // 0, and a truncated block stops at the end.
    while (in.position < in.size && in.data[in.position] != 0) {
        size_t size = in.data[in.position];
        in.position = std::min(in.size, in.position + 1 + size);
    }
}

// The frame row that the r-th decoded row of an interlaced image of h rows fills: rows
// 0, 8, 16, ..., then 4, 12, ..., then 2, 6, ..., then 1, 3, 5, ...
int32_t InterlacedRow(int32_t r, int32_t h) {
    // For h = 10: pass1 = 2 (rows 0, 8), pass2 = 1 (row 4), pass3 = 2 (rows 2, 6), so r = 5
    // reaches the last pass and gives row 1.
    int32_t pass1 = (h + 7) / 8, pass2 = (h + 3) / 8, pass3 = (h + 1) / 4;
    if (r < pass1) return r * 8;
    r -= pass1;
    if (r < pass2) return 4 + r * 8;
    r -= pass2;
    if (r < pass3) return 2 + r * 4;
    r -= pass3;
    return 1 + r * 2;
}

}  // namespace

bool GifAnimation::Open(const std::string& fileName) {
    std::FILE* f = os::OpenFile(fileName, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    // Uses memoryLimit's default value.
    return Open(bytes.data(), bytes.size());
}

bool GifAnimation::Open(const uint8_t* data, size_t size, size_t memoryLimit) {
    *this = GifAnimation();
    // Null data reads as empty, so the zero-filled signature fails the check.
    GifBytes in{data, data ? size : 0, 0};
    uint8_t signature[6];
    ReadZeroFilled(in, signature, sizeof signature);
    if (std::memcmp(signature, "GIF", 3) != 0) return false;
    if (std::memcmp(signature + 3, "87a", 3) != 0 && std::memcmp(signature + 3, "89a", 3) != 0) return false;

    uint8_t screen[7];
    ReadZeroFilled(in, screen, sizeof screen);
    width_ = Le16(screen);
    height_ = Le16(screen + 2);
    screenPacked_ = screen[4];
    backgroundIndex_ = screen[5];
    // The count is 2 to the power of the low 3 bits plus 1, so packed 0xF7 gives 256; it is set
    // even without a table and bounds the background index in Composite.
    globalColourCount_ = 1 << ((screenPacked_ & 7) + 1);
    if (screenPacked_ & 0x80) {
        globalColourTable_.resize(size_t(globalColourCount_) * 3);
        ReadZeroFilled(in, globalColourTable_.data(), globalColourTable_.size());
    }

    // Each kept frame costs width_ * height_ * 4 bytes of this budget; a frame that would exceed
    // it ends parsing, keeping the frames before it.
    size_t memoryLeft = memoryLimit;
    std::unique_ptr<GifControl> pending;
    for (bool more = true; more;) {
        int32_t introducer = in.Byte();
        // The end of data is treated as the trailer.
        if (introducer < 0) introducer = ';';
        if (introducer == ',') {
            ReadImage(in, std::move(pending), memoryLeft, more);
        } else if (introducer == '!') {
            int32_t label = in.Byte();
            if (label == 1) {
                // Plain text: its header, then its text up to and with the terminator.
                in.position = std::min(in.size, in.position + 13);
                SkipSubBlocks(in);
                in.Byte();
                continue;
            }
            if (label == 249) {
                // A later control block replaces an unused pending one, so an image gets only the
                // last control before it.
                in.Byte();  // block size, whatever it says
                uint8_t body[4];
                ReadZeroFilled(in, body, sizeof body);
                pending = std::make_unique<GifControl>();
                pending->packed = body[0];
                pending->delay = Le16(body + 1);
                pending->transparentIndex = body[3];
            } else {
                SkipSubBlocks(in);
            }
            // For other labels SkipSubBlocks left the zero size byte unread; this consumes it.
            in.Byte();  // the block terminator
        } else {
            more = false;  // the trailer, or anything unknown
        }
    }
    frameCount_ = int32_t(frames_.size());
    if (frameCount_ == 0) {
        *this = GifAnimation();
        return false;
    }
    Composite();
    return true;
}

// Failure sets more to false so Open stops; earlier frames stay.
bool GifAnimation::ReadImage(GifBytes& in, std::unique_ptr<GifControl> control, size_t& memoryLeft, bool& more) {
    auto frame = std::make_unique<GifFrame>();
    frame->control = std::move(control);
    uint8_t descriptor[9];
    ReadZeroFilled(in, descriptor, sizeof descriptor);
    frame->left = Le16(descriptor);
    frame->top = Le16(descriptor + 2);
    frame->width = Le16(descriptor + 4);
    frame->height = Le16(descriptor + 6);
    frame->packed = descriptor[8];

    // Every frame ends up screen-sized: it is decoded straight into its place there.
    size_t pixelCount = size_t(width_) * size_t(height_);
    // The budget is checked before allocating, against the screen size rather than the frame's own
    // size.
    if (pixelCount * 4 > memoryLeft) {
        more = false;
        return false;
    }
    // Zero-initialised, so pixels the frame does not cover have alpha 0 and Composite fills them
    // from the canvas.
    frame->pixels.reset(new (std::nothrow) uint32_t[pixelCount]());
    if (!frame->pixels) {
        more = false;
        return false;
    }
    if (frame->packed & 0x80) {
        frame->localColourCount = 1 << ((frame->packed & 7) + 1);
        frame->localColourTable.resize(size_t(frame->localColourCount) * 3);
        ReadZeroFilled(in, frame->localColourTable.data(), frame->localColourTable.size());
    }

    // Index to pixel, once per frame. An index past the table takes entry 0.
    uint32_t colours[kIndexRange];
    // A local table wins over the global one; with neither, index i takes the default palette's
    // entry i mod 16.
    const std::vector<uint8_t>* table = frame->localColourCount       ? &frame->localColourTable
                                        : !globalColourTable_.empty() ? &globalColourTable_
                                                                      : nullptr;
    if (table) {
        int32_t count = int32_t(table->size() / 3);
        // Alpha 0 only when the control's transparency bit is set: with transparent index 5, only
        // colours[5] is see-through.
        bool transparent = frame->control && (frame->control->packed & 1);
        for (int32_t i = 0; i < kIndexRange; ++i) {
            const uint8_t* rgb = table->data() + 3 * (i < count ? i : 0);
            colours[i] = Bgra(rgb, transparent && i == frame->control->transparentIndex ? 0 : 255);
        }
    } else {
        for (int32_t i = 0; i < kIndexRange; ++i) colours[i] = Bgra(kDefaultPalette[i % 16], 255);
    }

    const bool interlaced = frame->packed & 0x40;
    const int32_t frameHeight = frame->height, left = frame->left, top = frame->top;
    uint32_t* pixels = frame->pixels.get();
    const int32_t screenWidth = width_, screenHeight = height_;
    // DecodeGifImage passes rows in decode order; interlaced rows are mapped to frame rows,
    // shifted by the frame's offset, and cut at the screen's right and bottom.
    auto writeLine = [&](const uint16_t* indices, int32_t count, int32_t row) {
        int32_t y = top + (interlaced ? InterlacedRow(row, frameHeight) : row);
        if (y >= screenHeight || left >= screenWidth) return;  // outside the screen: cut off
        int32_t n = std::min(count, screenWidth - left);
        // Lowest row first: with a screen height of 100, y = 0 lands in buffer row 99.
        uint32_t* out = pixels + size_t(screenHeight - 1 - y) * size_t(screenWidth) + size_t(left);
        for (int32_t x = 0; x < n; ++x) out[x] = colours[indices[x]];
    };
    GifLzwResult result = DecodeGifImage(in, frame->width, frame->height, writeLine);
    // A failed decode reads one more byte, stops parsing and drops this frame.
    if (result.status < 0) {
        in.Byte();
        more = false;
        return false;
    }
    // The decoder may already have consumed the terminator.
    if (!result.terminatorRead) in.Byte();  // the block terminator
    memoryLeft -= pixelCount * 4;
    frames_.push_back(std::move(frame));
    return true;
}

void GifAnimation::Composite() {
    const size_t n = size_t(width_) * size_t(height_);
    // Without a global table, background and fill stay opaque black.
    uint32_t background = 0xFF000000u, fill = 0xFF000000u;
    if (screenPacked_ & 0x80) {
        const uint8_t* rgb =
            globalColourTable_.data() + 3 * (backgroundIndex_ < globalColourCount_ ? backgroundIndex_ : 0);
        const GifControl* first = frames_.front()->control.get();
        // The background is transparent whenever the first frame's transparent index equals the
        // background index, whether or not that frame's transparency bit is set.
        background = Bgra(rgb, first && first->transparentIndex == backgroundIndex_ ? 0 : 255);
        fill = Bgra(rgb, 255);
    }
    std::vector<uint32_t> canvas(n, background);
    for (const auto& frame : frames_) {
        uint32_t* pixels = frame->pixels.get();
        int32_t disposal = frame->control ? (frame->control->packed >> 2) & 7 : 0;
        // Disposal 0 or 1 leaves the frame in place, so it becomes the canvas; 2 clears the canvas
        // to the background colour afterwards; 3 and above keep the canvas as it was before the
        // frame.
        if (disposal <= 1) {
            // Transparent pixels show the canvas, and the result is the next canvas.
            for (size_t i = 0; i < n; ++i) {
                uint32_t p = pixels[i];
                // The filled pixel is written back so the stored frame stands alone.
                if ((p >> 24) == 0) p = pixels[i] = canvas[i];
                canvas[i] = p;
            }
        } else {
            for (size_t i = 0; i < n; ++i)
                if ((pixels[i] >> 24) == 0) pixels[i] = canvas[i];
            if (disposal == 2) std::fill(canvas.begin(), canvas.end(), fill);
        }
    }
}

const GifFrame* GifAnimation::Frame(int32_t n) const {
    // GetFramePixels and GetFrameDelay go through this, so n out of range gives null or 0.
    return n >= 0 && n < frameCount_ ? frames_[size_t(n)].get() : nullptr;
}

const uint32_t* GifAnimation::GetFramePixels(int32_t n) const {
    const GifFrame* f = Frame(n);
    return f ? f->pixels.get() : nullptr;
}

int32_t GifAnimation::GetFrameDelay(int32_t n) const {
    const GifFrame* f = Frame(n);
    // A frame without a control block has delay 0.
    return f && f->control ? f->control->delay : 0;
}
