// Small sound-synthesis toolkit: oscillators with a running phase, noise, filters,
// envelopes and level control. Everything is plain arithmetic, so it is exact
// from build to build.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets.h"

namespace assetgen::synth {

using Buffer = std::vector<float>;

inline double squareWave(double phase, double duty = 0.5) { return std::fmod(phase, 1.0) < duty ? 1.0 : -1.0; }
inline double triangleWave(double phase) {
    double p = std::fmod(phase, 1.0);
    return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
}
inline double sawWave(double phase) { return 2 * std::fmod(phase, 1.0) - 1; }
inline double sineWave(double phase) { return std::sin(2 * M_PI * phase); }

struct OnePoleLow {
    double y = 0;
    double run(double x, double cutoff, double rate) {
        double a = 1 - std::exp(-2 * M_PI * cutoff / rate);
        y += a * (x - y);
        return y;
    }
};

struct OnePoleHigh {
    double lp = 0;
    double run(double x, double cutoff, double rate) {
        double a = 1 - std::exp(-2 * M_PI * cutoff / rate);
        lp += a * (x - lp);
        return x - lp;
    }
};

// Scales the buffer so its largest sample is `peak` (linear, below 1).
inline void normalize(Buffer& b, double peak) {
    float m = 0;
    for (float v : b) m = std::max(m, std::fabs(v));
    if (m <= 0) return;
    float k = static_cast<float>(peak / m);
    for (float& v : b) v *= k;
}

// Short raised-cosine ramps at both ends, so a sound starts and stops at zero.
inline void fadeEnds(Buffer& b, int rate, double inSeconds, double outSeconds) {
    int n = static_cast<int>(b.size());
    int fi = std::min(n, static_cast<int>(inSeconds * rate));
    int fo = std::min(n, static_cast<int>(outSeconds * rate));
    for (int i = 0; i < fi; ++i) b[i] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * i / fi));
    for (int i = 0; i < fo; ++i) b[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * i / fo));
}

inline double dbToLinear(double db) { return std::pow(10.0, db / 20.0); }

}  // namespace assetgen::synth
