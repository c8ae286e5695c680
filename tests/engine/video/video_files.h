#pragma once
// Test videos: GIFs made by ImageMagick or written byte by byte, AVIs made by ffmpeg, and
// the pictures those tools decode from them, for comparison with the engine's frames.
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace videotest {

using Bytes = std::vector<uint8_t>;

inline bool HaveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool HaveImageMagick() { return std::system("convert -version 2>/dev/null | grep -q ImageMagick") == 0; }

// No child process of ours is left, running or as a zombie (an AVI's decoder is one).
inline bool NoChildProcessLeft() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

inline void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A raw RGBA or BGRA picture as 0xAARRGGBB words, rows top to bottom.
inline std::vector<uint32_t> RawToArgb(const Bytes& raw, bool rgba) {
    std::vector<uint32_t> out(raw.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &raw[i * 4];
        uint32_t r = rgba ? p[0] : p[2], b = rgba ? p[2] : p[0];
        out[i] = uint32_t(p[3]) << 24 | r << 16 | uint32_t(p[1]) << 8 | b;
    }
    return out;
}

// What ImageMagick shows for each frame of a GIF, coalesced onto the screen: one ARGB
// picture per frame, rows top to bottom.
inline std::vector<std::vector<uint32_t>> ImageMagickFrames(const std::string& gif, const std::string& dir,
                                                            int frames) {
    std::vector<std::vector<uint32_t>> out;
    if (!Run("convert '" + gif + "' -coalesce +adjoin -depth 8 'rgba:" + dir + "/im-%d.rgba'")) return out;
    for (int i = 0; i < frames; ++i)
        out.push_back(RawToArgb(ReadAll(dir + "/im-" + std::to_string(i) + ".rgba"), true));
    return out;
}

// The blocks of a GIF file, walked by their framing only (no image data decoded), so a
// test can make sure the file has what the case is about.
struct GifLayout {
    bool ok = false;
    std::string version;
    bool globalTable = false;
    int images = 0, localTables = 0, interlaced = 0, controls = 0;
    std::vector<int> delays, disposals;
    std::vector<int> lefts, tops, widths, heights;
};

inline GifLayout ReadGifLayout(const Bytes& b) {
    GifLayout g;
    if (b.size() < 13) return g;
    g.version = std::string(b.begin() + 3, b.begin() + 6);
    size_t p = 13;
    g.globalTable = b[10] & 0x80;
    if (g.globalTable) p += 3u << ((b[10] & 7) + 1);
    auto skipBlocks = [&] {
        while (p < b.size() && b[p] != 0) p += 1 + b[p];
        ++p;
    };
    while (p < b.size()) {
        uint8_t c = b[p++];
        if (c == ';') {
            g.ok = true;
            break;
        }
        if (c == '!') {
            uint8_t label = b[p++];
            if (label == 0xF9 && p + 4 < b.size()) {
                ++g.controls;
                g.disposals.push_back((b[p + 1] >> 2) & 7);
                g.delays.push_back(b[p + 2] | b[p + 3] << 8);
            }
            skipBlocks();
        } else if (c == ',') {
            if (p + 9 > b.size()) break;
            ++g.images;
            g.lefts.push_back(b[p] | b[p + 1] << 8);
            g.tops.push_back(b[p + 2] | b[p + 3] << 8);
            g.widths.push_back(b[p + 4] | b[p + 5] << 8);
            g.heights.push_back(b[p + 6] | b[p + 7] << 8);
            uint8_t packed = b[p + 8];
            p += 9;
            if (packed & 0x80) {
                ++g.localTables;
                p += 3u << ((packed & 7) + 1);
            }
            if (packed & 0x40) ++g.interlaced;
            ++p;  // minimum code size
            skipBlocks();
        } else {
            break;
        }
    }
    return g;
}

// GIF bytes written by hand, for the cases no tool writes: every index goes out as its own
// literal code, with a clear code often enough that the code size never grows.
class GifWriter {
public:
    GifWriter(const char* version, int width, int height) {
        out_.insert(out_.end(), {'G', 'I', 'F'});
        out_.insert(out_.end(), version, version + 3);
        Put16(width);
        Put16(height);
    }
    // The rest of the screen descriptor; `table` holds red, green, blue triples (its size
    // code is given separately, so a table can be shorter than its code says).
    GifWriter& Screen(bool globalTable, int sizeCode, int background, const Bytes& table = {}) {
        out_.push_back(uint8_t((globalTable ? 0x80 : 0) | (sizeCode & 7)));
        out_.push_back(uint8_t(background));
        out_.push_back(0);
        out_.insert(out_.end(), table.begin(), table.end());
        return *this;
    }
    GifWriter& Control(int disposal, int delay, int transparent = -1) {
        out_.insert(out_.end(), {'!', 0xF9, 4});
        out_.push_back(uint8_t((disposal & 7) << 2 | (transparent >= 0 ? 1 : 0)));
        Put16(delay);
        out_.push_back(uint8_t(transparent < 0 ? 255 : transparent));
        out_.push_back(0);
        return *this;
    }
    GifWriter& Comment(const std::string& text) {
        out_.insert(out_.end(), {'!', 0xFE, uint8_t(text.size())});
        out_.insert(out_.end(), text.begin(), text.end());
        out_.push_back(0);
        return *this;
    }
    // One image: `indices` row by row in the order they are stored (interlaced order when
    // the flag is set). With endCode false the data stops without an end code, at the
    // zero-size sub-block.
    GifWriter& Image(int left, int top, int w, int h, const std::vector<int>& indices, int minCodeSize = 8,
                     bool interlaced = false, const Bytes& localTable = {}, int localSizeCode = 0,
                     bool endCode = true) {
        out_.push_back(',');
        Put16(left);
        Put16(top);
        Put16(w);
        Put16(h);
        out_.push_back(uint8_t((localTable.empty() ? 0 : 0x80 | (localSizeCode & 7)) | (interlaced ? 0x40 : 0)));
        out_.insert(out_.end(), localTable.begin(), localTable.end());
        out_.push_back(uint8_t(minCodeSize));
        Bytes data;
        uint32_t bits = 0;
        int count = 0;
        int codeSize = minCodeSize + 1;
        auto code = [&](int c) {
            bits |= uint32_t(c) << count;
            count += codeSize;
            while (count >= 8) {
                data.push_back(uint8_t(bits));
                bits >>= 8;
                count -= 8;
            }
        };
        const int clear = 1 << minCodeSize, perClear = (1 << minCodeSize) - 2;
        for (size_t i = 0; i < indices.size(); ++i) {
            if (i % size_t(perClear) == 0) code(clear);
            code(indices[i]);
        }
        if (endCode) code(clear + 1);
        if (count > 0) data.push_back(uint8_t(bits));
        for (size_t at = 0; at < data.size(); at += 255) {
            size_t n = std::min<size_t>(255, data.size() - at);
            out_.push_back(uint8_t(n));
            out_.insert(out_.end(), data.begin() + long(at), data.begin() + long(at + n));
        }
        out_.push_back(0);
        return *this;
    }
    GifWriter& Raw(const Bytes& bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes Finish() {
        out_.push_back(';');
        return out_;
    }

private:
    void Put16(int v) {
        out_.push_back(uint8_t(v));
        out_.push_back(uint8_t(v >> 8));
    }
    Bytes out_;
};

// An AVI made by ffmpeg from its test pattern: `frames` frames at `fps`, any extra
// arguments before the output (codec and pixel format).
inline bool MakeAvi(const std::string& path, int width, int height, int frames, int fps, const std::string& codecArgs) {
    return Run("ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=" + std::to_string(width) + "x" +
               std::to_string(height) + ":rate=" + std::to_string(fps) + " -frames:v " + std::to_string(frames) + " " +
               codecArgs + " '" + path + "'");
}

// Every frame of a video as ffmpeg decodes it, scaled to w x h with the bilinear filter:
// 32-bit BGRA pictures, rows top to bottom, frames back to back.
inline Bytes FfmpegFrames(const std::string& path, int w, int h) {
    std::string raw = path + ".bgra";
    if (!Run("ffmpeg -nostdin -y -v error -i '" + path + "' -fps_mode passthrough -vf scale=" + std::to_string(w) +
             ":" + std::to_string(h) + ":flags=bilinear -pix_fmt bgra -f rawvideo '" + raw + "'"))
        return {};
    return ReadAll(raw);
}

// Rewrites the video stream header of an AVI made by ffmpeg: its time scale and rate
// (seconds per frame = scale / rate) and its length in frames. False when the file has no
// such header.
inline bool PatchAviStreamHeader(const std::string& path, uint32_t scale, uint32_t rate, uint32_t length) {
    Bytes b = ReadAll(path);
    const std::string strh = "strh";
    auto at = std::search(b.begin(), b.end(), strh.begin(), strh.end());
    if (at == b.end() || b.end() - at < 44 || std::string(at + 8, at + 12) != "vids") return false;
    auto put = [&](long offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) at[offset + i] = uint8_t(v >> (8 * i));
    };
    put(28, scale);
    put(32, rate);
    put(40, length);
    WriteAll(path, b);
    return true;
}

}  // namespace videotest
