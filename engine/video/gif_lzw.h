#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// The variable-length-code LZW decoding of one GIF image's data: the minimum code size
// byte, then data sub-blocks (a size byte and that many bytes) holding codes packed least
// significant bit first.

// Where the image's bytes come from: the file's bytes, with a read position.
struct GifBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;

    // The next byte, or -1 at the end.
    int32_t Byte() { return position < size ? data[position++] : -1; }
};

// Receives each line of colour indices: `count` indices (the line length, or fewer for the
// last, partly filled line) for row number `row` in decoding order.
using GifLineSink = std::function<void(const uint16_t* indices, int32_t count, int32_t row)>;

enum : int32_t {
    kGifReadError = -1,     // the data ended before the minimum code size
    kGifOutOfMemory = -10,  // no line buffer
    kGifBadCodeSize = -20,  // minimum code size outside 2..9
};

struct GifLzwResult {
    int32_t status = 0;           // 0 or one of the negative codes above
    bool terminatorRead = false;  // a zero-size sub-block ended the data and was consumed
};

// Decodes one image of `lineLength` indices per line and `rowCount` lines; lines past the
// last row are dropped. Malformed data never reads or writes outside the tables: a read
// error keeps the lines written so far, a zero-size sub-block before the end code ends the
// image like the end code, and a code chain longer than the output stack ends it too.
GifLzwResult DecodeGifImage(GifBytes& in, int32_t lineLength, int32_t rowCount, const GifLineSink& sink);
