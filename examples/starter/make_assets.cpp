// starter-assets: draws the starter game's pictures and sounds from code, so that the example
// carries no binary files: a sprite sheet (a ship and a gem, four frames each), a pick-up
// sound, a looping tune and the title font entry. Usage: starter-assets OUTPUT_DIR
// Standard C++ only; it runs at build time, before kxpack packs what it wrote.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFrame = 32;              // sprite frames are 32 x 32 pixels
constexpr int kSheetWidth = kFrame * 8; // ship frames 0-3, then gem frames 4-7
constexpr int kSampleRate = 22050;

// Little-endian fields, as BMP and WAV store them.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// --- pictures ---------------------------------------------------------------------------

struct Canvas {
    int width, height;
    std::vector<uint32_t> argb;  // top row first; alpha 0 is transparent
    Canvas(int w, int h) : width(w), height(h), argb(size_t(w) * h, 0) {}
    void Put(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) argb[size_t(y) * width + x] = c;
    }
};

// A 32-bit BMP with an alpha mask (a version 4 header), which keeps the transparency that
// the engine's sprites draw with.
std::vector<uint8_t> EncodeBmp(const Canvas& c) {
    const uint32_t headerBytes = 14 + 108, pixelBytes = uint32_t(c.width * c.height * 4);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, headerBytes + pixelBytes);
    Put32(out, 0);
    Put32(out, headerBytes);
    Put32(out, 108);  // header size: version 4
    Put32(out, uint32_t(c.width));
    Put32(out, uint32_t(c.height));  // positive: rows stored bottom first
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 3);  // bit fields
    Put32(out, pixelBytes);
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0x00FF0000);  // red, green, blue and alpha masks
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
    Put32(out, 0x73524742);  // "sRGB"
    for (int i = 0; i < 12; ++i) Put32(out, 0);  // end points and gamma, unused for sRGB
    for (int y = c.height - 1; y >= 0; --y)
        for (int x = 0; x < c.width; ++x) Put32(out, c.argb[size_t(y) * c.width + x]);
    return out;
}

uint32_t Argb(int a, int r, int g, int b) {
    auto clamp = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return clamp(a) << 24 | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// Frame f of the ship: a pointed hull with a flame under it that flickers from frame to frame.
void DrawShip(Canvas& sheet, int f) {
    const int left = f * kFrame;
    const int flame = 4 + (f * 3) % 7;  // flame length, different in each frame
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            double dx = std::abs(x + 0.5 - 16.0);
            bool hull = y >= 3 && y <= 24 && dx <= (y - 3) * 0.55 && !(y > 18 && dx < 3 && dx > 1.5);
            bool cockpit = (x - 16) * (x - 16) + (y - 14) * (y - 14) <= 6;
            bool fire = y > 24 && y <= 24 + flame && dx <= 3.0 - (y - 24) * 3.0 / flame;
            if (cockpit)
                sheet.Put(left + x, y, Argb(255, 120, 220, 255));
            else if (hull)
                sheet.Put(left + x, y, Argb(255, 200 - int(dx) * 6, 200 - int(dx) * 6, 215));
            else if (fire)
                sheet.Put(left + x, y, Argb(230, 255, 140 + (y - 24) * 100 / flame, 40));
        }
    }
}

// Frame f of the gem: a diamond whose highlight turns round it.
void DrawGem(Canvas& sheet, int f) {
    const int left = (4 + f) * kFrame;
    const double light = f * kPi / 2;
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            double dx = x + 0.5 - 16.0, dy = y + 0.5 - 16.0;
            if (std::abs(dx) + std::abs(dy) > 13.0) continue;
            double shine = 0.5 + 0.5 * std::cos(std::atan2(dy, dx) - light);
            int level = int(120 + 135 * shine);
            sheet.Put(left + x, y, Argb(255, level, 200 + int(55 * shine), 60));
        }
    }
}

// --- sounds -----------------------------------------------------------------------------

// Mono 16-bit PCM in a RIFF WAVE file.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    for (char ch : std::string("RIFF")) out.push_back(uint8_t(ch));
    Put32(out, 36 + dataBytes);
    for (char ch : std::string("WAVEfmt ")) out.push_back(uint8_t(ch));
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kSampleRate);
    Put32(out, kSampleRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    for (char ch : std::string("data")) out.push_back(uint8_t(ch));
    Put32(out, dataBytes);
    for (int16_t s : samples) Put16(out, uint16_t(s));
    return out;
}

int16_t Sample(double v) { return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

// The pick-up sound: a tenth of a second sliding up an octave, fading out.
std::vector<int16_t> Blip() {
    std::vector<int16_t> out;
    const int n = kSampleRate / 10;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / n;
        phase += 2 * kPi * (660.0 * (1.0 + t)) / kSampleRate;
        out.push_back(Sample(0.5 * (1.0 - t) * (std::sin(phase) > 0 ? 1.0 : -1.0)));
    }
    return out;
}

// The tune: sixteen eighth notes of an arpeggio over a bass that changes every bar, four
// seconds that loop without a seam (every note fades to silence before the next).
std::vector<int16_t> Tune() {
    const double melody[16] = {523.25, 659.25, 783.99, 659.25, 440.00, 523.25, 659.25, 523.25,
                               349.23, 440.00, 523.25, 440.00, 392.00, 493.88, 587.33, 493.88};
    const double bass[4] = {130.81, 110.00, 87.31, 98.00};
    const int noteSamples = kSampleRate / 4;
    std::vector<int16_t> out;
    for (int note = 0; note < 16; ++note) {
        for (int i = 0; i < noteSamples; ++i) {
            double t = double(i) / kSampleRate;
            double fade = std::exp(-6.0 * t) * (1.0 - double(i) / noteSamples);
            double lead = std::sin(2 * kPi * melody[note] * t) + 0.3 * std::sin(4 * kPi * melody[note] * t);
            double low = std::sin(2 * kPi * bass[note / 4] * (t + double(note % 4) * noteSamples / kSampleRate));
            double bassFade = 1.0 - double((note % 4) * noteSamples + i) / (4 * noteSamples);
            out.push_back(Sample(0.25 * lead * fade + 0.2 * low * bassFade));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: starter-assets OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    Canvas sheet(kSheetWidth, kFrame);
    for (int f = 0; f < 4; ++f) {
        DrawShip(sheet, f);
        DrawGem(sheet, f);
    }
    // A font entry is the text "<face>, <pixel height>"; fontconfig picks the closest face.
    const std::string font = "Sans, 28";
    bool ok = WriteFile(dir + "sprites.bmp", EncodeBmp(sheet)) && WriteFile(dir + "pickup.wav", EncodeWav(Blip())) &&
              WriteFile(dir + "tune.wav", EncodeWav(Tune())) &&
              WriteFile(dir + "title.fnt", std::vector<uint8_t>(font.begin(), font.end()));
    if (!ok) {
        std::fprintf(stderr, "starter-assets: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
