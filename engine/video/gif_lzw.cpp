#include "engine/video/gif_lzw.h"

#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int32_t kMaxCodeSize = 12;
constexpr int32_t kTableSize = 1 << kMaxCodeSize;
constexpr int32_t kEndOfData = -1000;  // a zero-size sub-block: the data ends here

// Everything one image's decoding works on. The tables start zeroed, so a code that
// points at an entry never defined reads zeros rather than another image's leftovers.
struct LzwDecoder {
    GifBytes& in;
    int32_t codeSize = 0;
    uint16_t prefix[kTableSize] = {};
    uint16_t suffix[kTableSize] = {};
    uint16_t stack[kTableSize] = {};
    // The bit reader: the rest of the current sub-block, and the bits taken from it but
    // not yet used.
    const uint8_t* block = nullptr;
    int32_t blockLeft = 0;
    uint32_t bitBuffer = 0;
    int32_t bitCount = 0;

    explicit LzwDecoder(GifBytes& bytes) : in(bytes) {}

    // The next code of the current size; a negative read error, or kEndOfData.
    int32_t NextCode() {
        while (bitCount < codeSize) {
            if (blockLeft == 0) {
                int32_t size = in.Byte();
                if (size < 0) return kGifReadError;
                if (size == 0) return kEndOfData;
                // A sub-block is read whole; one cut short by the end of the file is a read
                // error.
                if (in.size - in.position < size_t(size)) {
                    in.position = in.size;
                    return kGifReadError;
                }
                block = in.data + in.position;
                in.position += size_t(size);
                blockLeft = size;
            }
            bitBuffer |= uint32_t(*block++) << bitCount;
            bitCount += 8;
            --blockLeft;
        }
        int32_t code = int32_t(bitBuffer & ((1u << codeSize) - 1u));
        bitBuffer >>= codeSize;
        bitCount -= codeSize;
        return code;
    }
};

}  // namespace

GifLzwResult DecodeGifImage(GifBytes& in, int32_t lineLength, int32_t rowCount, const GifLineSink& sink) {
    GifLzwResult result;
    int32_t minimum = in.Byte();
    if (minimum < 0) {
        result.status = kGifReadError;
        return result;
    }
    if (minimum < 2 || minimum > 9) {
        result.status = kGifBadCodeSize;
        return result;
    }
    std::unique_ptr<LzwDecoder> d(new (std::nothrow) LzwDecoder(in));
    std::unique_ptr<uint16_t[]> line(new (std::nothrow) uint16_t[size_t(lineLength < 0 ? 0 : lineLength) + 1]);
    if (!d || !line) {
        result.status = kGifOutOfMemory;
        return result;
    }
    const int32_t clear = 1 << minimum, end = clear + 1, newCodes = clear + 2;
    int32_t slot = newCodes, topSlot = 1 << (minimum + 1);
    d->codeSize = minimum + 1;

    // Indices gather in the line buffer; a full line goes to the sink. A frame without
    // width has nowhere to put them.
    int32_t filled = 0, row = 0;
    auto output = [&](uint16_t index) {
        if (lineLength <= 0) return;
        line[filled++] = index;
        if (filled == lineLength) {
            if (row < rowCount) sink(line.get(), lineLength, row);
            ++row;
            filled = 0;
        }
    };

    int32_t oc = 0, fc = 0;
    for (;;) {
        int32_t c = d->NextCode();
        if (c == kEndOfData) {
            result.terminatorRead = true;
            break;
        }
        if (c < 0) return result;  // read error: the rows written so far stay
        if (c == end) break;
        if (c == clear) {
            d->codeSize = minimum + 1;
            slot = newCodes;
            topSlot = 1 << (minimum + 1);
            do {
                c = d->NextCode();
            } while (c == clear);
            if (c == kEndOfData) {
                result.terminatorRead = true;
                break;
            }
            if (c < 0) return result;
            if (c == end) break;
            if (c >= slot) c = 0;
            oc = fc = c;
            output(uint16_t(c));
            continue;
        }
        int32_t code = c, sp = 0;
        if (code >= slot) {
            // Not defined yet: the previous string plus its own first index.
            d->stack[sp++] = uint16_t(fc);
            code = oc;
        }
        while (code >= newCodes) {
            // Only a damaged table chains this long: the image ends here.
            if (sp >= kTableSize - 1) return result;
            d->stack[sp++] = d->suffix[code];
            code = d->prefix[code];
        }
        d->stack[sp++] = uint16_t(code);
        if (slot < topSlot) {
            d->suffix[slot] = uint16_t(code);
            fc = code;
            d->prefix[slot] = uint16_t(oc);
            ++slot;
            oc = c;
        }
        if (slot >= topSlot && d->codeSize < kMaxCodeSize) {
            topSlot <<= 1;
            ++d->codeSize;
        }
        while (sp > 0) output(d->stack[--sp]);
    }
    // The end of the data: a partly filled line is written as far as it goes.
    if (filled > 0 && row < rowCount) sink(line.get(), filled, row);
    return result;
}
