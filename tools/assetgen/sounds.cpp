// The sound effects. Each is synthesised, faded in and out so it starts and ends
// at zero, and normalised to a peak of -1.5 dBFS or lower.
#include <cmath>

#include "assets.h"
#include "synth.h"

namespace assetgen {

namespace {

using namespace synth;

constexpr int Rate = 44100;

Buffer make(double seconds) { return Buffer(static_cast<size_t>(seconds * Rate), 0.0f); }

// peakDb below -1.5 evens out the loudness of the steady, tonal sounds.
void finish(Buffer& b, double peakDb = -1.5) {
    fadeEnds(b, Rate, 0.002, 0.02);
    normalize(b, dbToLinear(peakDb));
}

// A bright laser chirp: a pulse wave falling fast in pitch over a noise tick.
Buffer shot() {
    Buffer b = make(0.17);
    Rng rng(1);
    double phase = 0;
    OnePoleHigh hp;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double f = 380 + 1700 * std::exp(-t * 28);
        phase += f / Rate;
        double env = std::exp(-t * 16);
        double tick = t < 0.012 ? (rng.uniform() * 2 - 1) * (1 - t / 0.012) * 0.5 : 0;
        b[i] = static_cast<float>(hp.run(squareWave(phase, 0.25) * 0.6 * env + tick, 150, Rate));
    }
    finish(b);
    return b;
}

// A mechanical enemy breaking apart: a crunchy noise burst whose tone darkens,
// with a metallic ring of detuned partials.
Buffer mechDie() {
    Buffer b = make(0.65);
    Rng rng(2);
    OnePoleLow lp;
    double ph[3] = {0, 0, 0};
    const double partial[3] = {311, 487, 743};
    double crackle = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double noise = rng.uniform() * 2 - 1;
        if (rng.below(400) == 0) crackle = 1;  // random pops of debris
        crackle *= 0.995;
        double body = lp.run(noise, 3500 * std::exp(-t * 5) + 200, Rate) * std::exp(-t * 6);
        double ring = 0;
        for (int k = 0; k < 3; ++k) {
            ph[k] += partial[k] * (1 - 0.3 * t) / Rate;
            ring += sineWave(ph[k]) * std::exp(-t * (9 + 3 * k));
        }
        b[i] = static_cast<float>(body * 1.2 + ring * 0.25 + crackle * noise * 0.3);
    }
    finish(b);
    return b;
}

// The player's cannon blowing up: a deep rumble and a long falling tone.
Buffer playerDie() {
    Buffer b = make(1.7);
    Rng rng(3);
    OnePoleLow lp1, lp2;
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double noise = rng.uniform() * 2 - 1;
        double rumble = lp2.run(lp1.run(noise, 900 * std::exp(-t * 1.5) + 80, Rate), 600, Rate);
        double attack = t < 0.01 ? t / 0.01 : 1;
        double f = 60 + 420 * std::exp(-t * 2.2);
        phase += f / Rate;
        double tone = squareWave(phase, 0.5) * 0.18 * std::exp(-t * 1.8);
        b[i] = static_cast<float>((rumble * 2.8 * std::exp(-t * 1.6) + tone) * attack);
    }
    finish(b);
    return b;
}

// The mothership exploding: a big blast with glittering high sparks and a wobble.
Buffer motherDie() {
    Buffer b = make(1.5);
    Rng rng(4);
    OnePoleLow lp;
    OnePoleHigh hp;
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double noise = rng.uniform() * 2 - 1;
        double blast = lp.run(noise, 2500 * std::exp(-t * 2.5) + 120, Rate) * std::exp(-t * 2.2) * 1.6;
        double sparkle =
            (rng.below(90) == 0 ? hp.run(noise, 4000, Rate) : hp.run(0, 4000, Rate)) * std::exp(-t * 2.5) * 1.5;
        double f = (700 + 90 * std::sin(2 * M_PI * 9 * t)) * std::exp(-t * 1.2);
        phase += f / Rate;
        double wobble = triangleWave(phase) * 0.25 * std::exp(-t * 1.5);
        b[i] = static_cast<float>(blast + sparkle + wobble);
    }
    finish(b);
    return b;
}

// The mothership's stop: a comic low raspberry that flutters, sags and squeaks off.
Buffer motherFart() {
    Buffer b = make(0.8);
    Rng rng(5);
    OnePoleLow lp;
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double f = 105 - 40 * t + 9 * std::sin(2 * M_PI * 23 * t);
        if (t > 0.62) f += (t - 0.62) * 1400;  // the squeak at the end
        phase += f / Rate;
        double flutter = 0.65 + 0.35 * std::sin(2 * M_PI * 17 * t + 1);
        double raw = sawWave(phase) + 0.3 * (rng.uniform() * 2 - 1);
        double env = std::min(1.0, t / 0.03) * (t < 0.6 ? 1.0 : std::exp(-(t - 0.6) * 12));
        b[i] = static_cast<float>(lp.run(raw, 1200, Rate) * flutter * env);
    }
    finish(b);
    return b;
}

// The tumble: a falling whistle with a little vibrato.
Buffer motherFall() {
    Buffer b = make(1.15);
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double f = 2100 * std::pow(300.0 / 2100.0, t / 1.15) * (1 + 0.012 * std::sin(2 * M_PI * 7 * t));
        phase += f / Rate;
        double env = std::min(1.0, t / 0.05) * (t < 0.95 ? 1.0 : (1.15 - t) / 0.2);
        b[i] = static_cast<float>((sineWave(phase) + 0.12 * sineWave(phase * 2)) * env);
    }
    finish(b, -8);
    return b;
}

// The menu's click: two quick rising blips.
Buffer menuClick() {
    Buffer b = make(0.09);
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double f = t < 0.035 ? 1320 : 1980;
        phase += f / Rate;
        double local = t < 0.035 ? t : t - 0.035;
        double env = std::min(1.0, local / 0.002) * std::exp(-local * 60);
        b[i] = static_cast<float>((squareWave(phase, 0.5) * 0.4 + sineWave(phase) * 0.6) * env);
    }
    OnePoleLow lp;
    for (float& v : b) v = static_cast<float>(lp.run(v, 6000, Rate));
    finish(b, -4);
    return b;
}

// A short victory fanfare: a rising arpeggio into a held major chord, pulse waves
// with vibrato on the held notes.
Buffer fanfare(int rate) {
    Buffer b(static_cast<size_t>(1.7 * rate), 0.0f);
    struct Note {
        double start, length, freq;
    };
    const double C5 = 523.25, E5 = 659.26, G5 = 783.99, C6 = 1046.5;
    const Note notes[] = {{0.00, 0.14, C5}, {0.12, 0.14, E5}, {0.24, 0.14, G5}, {0.36, 0.22, C6},
                          {0.58, 0.10, G5}, {0.68, 1.00, C6}, {0.68, 1.00, E5}, {0.68, 1.00, G5 / 2}};
    for (const Note& n : notes) {
        double phase = 0;
        size_t s0 = static_cast<size_t>(n.start * rate);
        size_t len = static_cast<size_t>(n.length * rate);
        for (size_t i = 0; i < len && s0 + i < b.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            double vib = t > 0.15 ? 1 + 0.006 * std::sin(2 * M_PI * 6 * t) : 1;
            phase += n.freq * vib / rate;
            double env =
                std::min(1.0, t / 0.005) * (0.55 + 0.45 * std::exp(-t * 6)) * std::min(1.0, (n.length - t) / 0.03);
            b[s0 + i] += static_cast<float>(squareWave(phase, 0.25) * 0.3 * env);
        }
    }
    OnePoleLow lp;
    for (float& v : b) v = static_cast<float>(lp.run(v, 5000, rate));
    fadeEnds(b, rate, 0.002, 0.05);
    normalize(b, dbToLinear(-4));  // headroom: ADPCM's rounding overshoots the peak a little
    return b;
}

}  // namespace

void makeSounds(Output& out) {
    out.add("ZV_Shot.wav", Method::Lzrw3a, encodeWav16(shot(), Rate, 1));
    out.add("ZV_MechDie.wav", Method::Lzrw3a, encodeWav16(mechDie(), Rate, 1));
    // One sound stored with gzip so the game's pack reads all three methods.
    out.add("ZV_PlayerDie.wav", Method::Gzip, encodeWav16(playerDie(), Rate, 1));
    out.add("ZV_MotherDie.wav", Method::Lzrw3a, encodeWav16(motherDie(), Rate, 1));
    out.add("ZV_MotherFart.wav", Method::Lzrw3a, encodeWav16(motherFart(), Rate, 1));
    out.add("ZV_MotherFall.wav", Method::Lzrw3a, encodeWav16(motherFall(), Rate, 1));
    out.add("ZV_MenuClick.wav", Method::Lzrw3a, encodeWav16(menuClick(), Rate, 1));
    out.add("ZV_Hiscore.wav", Method::Lzrw3a, encodeImaAdpcmWav(fanfare(22050), 22050));
}

}  // namespace assetgen
