#pragma once
// Small helpers for the audio tests: WAV bytes built by hand for the parser cases, and real
// files made by sox, oggenc and lame.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace audiotest {

inline bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool RunTool(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutChunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& body, uint32_t recordedSize) {
    b.insert(b.end(), id, id + 4);
    Put32(b, recordedSize);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) {
        b.push_back(0);
    }
}
inline void PutChunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& body) {
    PutChunk(b, id, body, static_cast<uint32_t>(body.size()));
}

inline std::vector<uint8_t> PcmFormatChunk(uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<uint8_t> f;
    Put16(f, 1);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * bits / 8);
    Put16(f, static_cast<uint16_t>(channels * bits / 8));
    Put16(f, bits);
    return f;
}

// The chunks after "WAVE", wrapped in a RIFF header.
inline std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    Put32(b, static_cast<uint32_t>(chunks.size() + 4));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

// Mono 16-bit PCM WAV of `frames` samples of a constant level.
inline std::vector<uint8_t> PcmWav(uint32_t rate, uint32_t frames, int16_t level = 1000) {
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < frames; ++i) {
        Put16(data, static_cast<uint16_t>(level));
    }
    std::vector<uint8_t> chunks;
    PutChunk(chunks, "fmt ", PcmFormatChunk(1, rate, 16));
    PutChunk(chunks, "data", data);
    return Riff(chunks);
}

inline std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// RMS of 16-bit samples in dB relative to full scale.
inline double RmsDb(const int16_t* s, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        double v = s[i] / 32768.0;
        sum += v * v;
    }
    return count == 0 || sum == 0 ? -200.0 : 10 * std::log10(sum / count);
}

}  // namespace audiotest
