// Drawing helpers and the file encoders (PNG, JPEG, DDS, WAV, IMA ADPCM, MP3).
// Every encoder is set up so the same input gives the same bytes: no times, no
// version-dependent options left to defaults where a choice shows in the output.
#include "assets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <lame/lame.h>
#include <png.h>
#include <sndfile.h>

namespace assetgen {

// Turns cairo drawings and float samples into game files held in memory. Canvas owns a cairo
// ARGB32 surface and its context; the free helpers draw text, gradients and rounded shapes on any
// context; and toPicture copies the finished surface into a Picture of straight, not
// premultiplied, RGBA bytes. The image encoders take that Picture and write PNG, JPEG or
// uncompressed DDS into a byte vector. The sound encoders take samples in -1 to 1 and write 16-bit
// WAV, IMA ADPCM WAV through libsndfile's virtual I/O, or constant-bitrate MP3 through LAME.
// Nothing here touches the disk; each encoder returns Bytes.
Canvas::Canvas(int w, int h) : width(w), height(h) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr = cairo_create(surface);
}

Canvas::~Canvas() {
    // The context is released before the surface it draws on.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

Picture Canvas::toPicture() {
    // Makes cairo finish any pending drawing, so the raw data read below is current.
    cairo_surface_flush(surface);
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<size_t>(width) * height * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo may pad each row, so rows are found by stride rather than width * 4.
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // ARGB32 is a native-endian 32-bit word with alpha in the top byte, so reading it as a
            // word gives A, R, G, B on any byte order.
            std::uint32_t v = row[x];
            unsigned a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
            // Undoes the premultiplication with rounding, e.g. a = 128, stored r = 64: (16320 +
            // 64) / 128 = 128. Fully transparent pixels keep colour 0, and opaque pixels need no
            // division. The min guards against rounding past 255.
            if (a != 0 && a != 255) {  // cairo stores premultiplied colour
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            std::uint8_t* o = &p.rgba[(static_cast<size_t>(y) * width + x) * 4];
            o[0] = r;
            o[1] = g;
            o[2] = b;
            o[3] = a;
        }
    }
    return p;
}

// Splits 0xRRGGBB into cairo's 0-1 components, e.g. 0x3cc83c gives green 200 / 255.
void setRgb(cairo_t* cr, std::uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

static void addStop(cairo_pattern_t* p, double at, std::uint32_t rgb, double a) {
    cairo_pattern_add_color_stop_rgba(p, at, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                                      (rgb & 255) / 255.0, a);
}

// The gradient runs from inner at the centre to outer at radius r; the caller owns the pattern and
// must destroy it.
cairo_pattern_t* radial(double cx, double cy, double r, std::uint32_t inner, double innerA, std::uint32_t outer,
                        double outerA) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    addStop(p, 0, inner, innerA);
    addStop(p, 1, outer, outerA);
    return p;
}

static void selectFace(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Returns the advance, how far the pen moves, rather than the inked width. It also leaves the face
// and size selected on cr, which textCentered and glowText rely on when they show the text.
double textWidth(cairo_t* cr, const char* text, double size, bool bold) {
    selectFace(cr, size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    return e.x_advance;
}

void textCentered(cairo_t* cr, const char* text, double x, double y, double size, bool bold) {
    double w = textWidth(cr, text, size, bold);
    // y is the baseline, not the top of the letters.
    cairo_move_to(cr, x - w / 2, y);
    cairo_show_text(cr, text);
}

void glowText(cairo_t* cr, const char* text, double x, double y, double size, std::uint32_t fill, std::uint32_t glow,
              bool bold) {
    double w = textWidth(cr, text, size, bold);
    cairo_save(cr);
    cairo_move_to(cr, x - w / 2, y);
    cairo_text_path(cr, text);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Each stroke is drawn at alpha 0.12 and is narrower than the last, from 0.2 to 0.05 of the
    // size. Near the letters all four overlap, giving about 1 - 0.88^4 ≈ 0.40 opacity, so the halo
    // fades outwards.
    for (int i = 4; i >= 1; --i) {  // widening strokes make the halo
        setRgb(cr, glow, 0.12);
        cairo_set_line_width(cr, size * 0.05 * i);
        cairo_stroke_preserve(cr);
    }
    // The dark outline is centred on the path; the fill that follows covers its inner half,
    // leaving a rim of 0.02 of the size.
    setRgb(cr, 0x000000, 0.8);
    cairo_set_line_width(cr, size * 0.04);
    cairo_stroke_preserve(cr);
    setRgb(cr, fill);
    cairo_fill(cr);
    // Restores the line join, width and source changed above.
    cairo_restore(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A new sub-path keeps the first arc from joining the current point. The corners are then
    // drawn clockwise, starting at the top right.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// --- PNG ----------------------------------------------------------------------------

static void pngWrite(png_structp png, png_bytep data, png_size_t len) {
    // libpng's write callback, appending to the Bytes registered with png_set_write_fn; nothing is
    // buffered, so flushing does nothing.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + len);
}
static void pngFlush(png_structp) {}

Bytes encodePng(const Picture& p, bool alpha) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error; both structs are freed before the exception is thrown.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    // A fixed level, so the output does not depend on the library's default.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, p.width, p.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Sized for four channels; in RGB mode only the first width * 3 bytes are filled and written.
    std::vector<std::uint8_t> row(static_cast<size_t>(p.width) * 4);
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* src = &p.rgba[static_cast<size_t>(y) * p.width * 4];
        if (alpha) {
            std::memcpy(row.data(), src, row.size());
        } else {
            for (int x = 0; x < p.width; ++x)
                for (int c = 0; c < 3; ++c) row[x * 3 + c] = src[x * 4 + c];
        }
        png_write_row(png, row.data());
    }
    // Passing no info struct adds no chunks after the image data.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// --- JPEG ---------------------------------------------------------------------------

Bytes encodeJpeg(const Picture& p, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows buf itself; size is only final after jpeg_finish_compress, and
    // buf is freed with free once copied.
    jpeg_mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = p.width;
    cinfo.image_height = p.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Must follow in_color_space, because the defaults are chosen from it.
    jpeg_set_defaults(&cinfo);
    // TRUE forces the quantisation tables into the baseline range.
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;  // the exact integer DCT: same bytes on every CPU
    // Huffman tables are built from this image, which makes the file smaller.
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<size_t>(p.width) * 3);
    // jpeg_write_scanlines advances next_scanline by the one row passed each time.
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* src = &p.rgba[static_cast<size_t>(cinfo.next_scanline) * p.width * 4];
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = src[x * 4 + c];
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buf, buf + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buf);
    return out;
}

// --- DDS ----------------------------------------------------------------------------

static void put32(Bytes& b, std::uint32_t v) {
    // Little-endian, as DDS and RIFF both store their numbers.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
static void put16(Bytes& b, std::uint16_t v) {
    b.push_back(v & 255);
    b.push_back(v >> 8);
}

Bytes encodeDds(const Picture& p) {
    Bytes b;
    b.insert(b.end(), {'D', 'D', 'S', ' '});
    put32(b, 124);                             // header size
    put32(b, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    put32(b, p.height);
    put32(b, p.width);
    put32(b, p.width * 4);  // pitch
    put32(b, 0);            // depth
    put32(b, 0);            // mip levels
    // Eleven reserved words in the header.
    for (int i = 0; i < 11; ++i) put32(b, 0);
    put32(b, 32);          // pixel format size
    put32(b, 0x1 | 0x40);  // alpha pixels, RGB
    put32(b, 0);           // no four-character code
    // Bits per pixel, then the R, G, B and A masks. Read as a little-endian word, 0x00ff0000 is
    // the third byte, so the bytes in memory go B, G, R, A.
    put32(b, 32);
    put32(b, 0x00ff0000);
    put32(b, 0x0000ff00);
    put32(b, 0x000000ff);
    put32(b, 0xff000000);
    put32(b, 0x1000);  // texture
    // The remaining caps words and the last reserved word.
    for (int i = 0; i < 4; ++i) put32(b, 0);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {  // B, G, R, A in memory
        b.push_back(p.rgba[i + 2]);
        b.push_back(p.rgba[i + 1]);
        b.push_back(p.rgba[i + 0]);
        b.push_back(p.rgba[i + 3]);
    }
    return b;
}

// --- WAV ----------------------------------------------------------------------------

static std::int16_t toPcm16(float v) {
    // Scaling by 32767 maps -1 to -32767. lrint rounds to nearest in the default mode, so 0.5
    // gives 16383.5, which becomes 16384.
    float c = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::lrint(c));
}

Bytes encodeWav16(const std::vector<float>& samples, int rate, int channels) {
    Bytes b;
    // samples holds every channel's samples interleaved, two bytes each.
    std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its own eight bytes: 4 for WAVE, 24 for the fmt chunk
    // and 8 for the data header, which gives 36 plus the data.
    put32(b, 36 + dataSize);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, channels);
    put32(b, rate);
    // Byte rate, then the block align of one frame across all channels.
    put32(b, rate * channels * 2);
    put16(b, channels * 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataSize);
    for (float s : samples) put16(b, static_cast<std::uint16_t>(toPcm16(s)));
    return b;
}

// libsndfile writes through these callbacks into a byte vector.
struct MemFile {
    Bytes data;
    // Kept apart from the size so libsndfile can seek back and rewrite the header.
    sf_count_t pos = 0;
};
static sf_count_t vLen(void* u) { return static_cast<MemFile*>(u)->data.size(); }
static sf_count_t vSeek(sf_count_t off, int whence, void* u) {
    auto* m = static_cast<MemFile*>(u);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : (sf_count_t)m->data.size();
    // A seek before the start is clamped to 0.
    m->pos = std::max<sf_count_t>(0, base + off);
    return m->pos;
}
static sf_count_t vRead(void* ptr, sf_count_t n, void* u) {
    auto* m = static_cast<MemFile*>(u);
    // Near the end, fewer bytes than asked for are returned.
    sf_count_t avail = std::max<sf_count_t>(0, (sf_count_t)m->data.size() - m->pos);
    n = std::min(n, avail);
    std::memcpy(ptr, m->data.data() + m->pos, n);
    m->pos += n;
    return n;
}
static sf_count_t vWrite(const void* ptr, sf_count_t n, void* u) {
    auto* m = static_cast<MemFile*>(u);
    // Writing past the end grows the vector; resize zero-fills any gap left by seeking beyond it.
    if ((size_t)(m->pos + n) > m->data.size()) m->data.resize(m->pos + n);
    std::memcpy(m->data.data() + m->pos, ptr, n);
    m->pos += n;
    return n;
}
static sf_count_t vTell(void* u) { return static_cast<MemFile*>(u)->pos; }

Bytes encodeImaAdpcmWav(const std::vector<float>& samples, int rate) {
    MemFile mem;
    // In the order of SF_VIRTUAL_IO's fields: length, seek, read, write, tell.
    SF_VIRTUAL_IO io{vLen, vSeek, vRead, vWrite, vTell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &mem);
    // With a null handle, sf_strerror reports the error from the failed open.
    if (!f) throw std::runtime_error(std::string("IMA ADPCM encoding failed: ") + sf_strerror(nullptr));
    // Turns off the PEAK chunk libsndfile can add to WAV files.
    sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    std::vector<short> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) pcm[i] = toPcm16(samples[i]);
    sf_write_short(f, pcm.data(), (sf_count_t)pcm.size());
    // Closing writes the last ADPCM block and rewrites the header through vSeek and vWrite, so
    // mem.data is complete only after this call.
    sf_close(f);
    return mem.data;
}

// --- MP3 ----------------------------------------------------------------------------

Bytes encodeMp3(const std::vector<float>& left, const std::vector<float>& right, int rate) {
    lame_global_flags* gf = lame_init();
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, 2);
    lame_set_mode(gf, JOINT_STEREO);
    // Constant bitrate: each frame's size depends only on the settings, not on the content.
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, 160);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 1);  // the LAME tag tells decoders the encoder delay and padding
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        throw std::runtime_error("MP3 encoder set-up failed");
    }
    Bytes out;
    const int chunk = 8192;
    // LAME's worst case for an output buffer: 1.25 bytes per sample plus 7200.
    std::vector<unsigned char> buf(chunk * 5 / 4 + 7200);
    // Chunks of 8192 per channel; for 20000 samples they are 8192, 8192 and 3616.
    for (size_t i = 0; i < left.size(); i += chunk) {
        int n = static_cast<int>(std::min<size_t>(chunk, left.size() - i));
        // right is read at the same positions as left, so it must hold at least as many samples.
        int w = lame_encode_buffer_ieee_float(gf, &left[i], &right[i], n, buf.data(), (int)buf.size());
        if (w < 0) throw std::runtime_error("MP3 encoding failed");
        out.insert(out.end(), buf.begin(), buf.begin() + w);
    }
    // Flushing encodes the samples LAME still holds and pads the final frame.
    int w = lame_encode_flush(gf, buf.data(), (int)buf.size());
    if (w > 0) out.insert(out.end(), buf.begin(), buf.begin() + w);
    // The tag frame is rebuilt with the final counts and copied over the placeholder frame written
    // at the start, provided the output is large enough to hold it.
    size_t tagSize = lame_get_lametag_frame(gf, buf.data(), buf.size());
    if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), buf.data(), tagSize);
    lame_close(gf);
    return out;
}

}  // namespace assetgen
