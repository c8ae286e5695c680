// The background music: an original chiptune in A minor at 140 beats per minute,
// 56 bars (96 s). Pulse-wave lead and arpeggios, a triangle bass and a noise drum
// kit. The last bar dies away and the first starts softly, so the loop has no click.
#include <cmath>

#include "assets.h"
#include "synth.h"

namespace assetgen {

namespace {

using namespace synth;

constexpr int Rate = 44100;
// 44100 × 60 = 2,646,000, divided by 140 gives 18,900 samples per beat, and divided by 4 gives
// 4725. Every step position is multiplied by this to get a sample index.
constexpr int Step = Rate * 60 / 140 / 4;  // one sixteenth note: 4725 samples exactly
constexpr int BarSteps = 16;
// This must equal the bars in arrange's section table (4 + 6 × 8 + 4 = 56). The buffer holds 56 ×
// 16 × 4725 = 4,233,600 samples per channel, and bar 55 alone gets the closing chord.
constexpr int Bars = 56;

struct Chord {
    int root;  // MIDI note of the bass root
    bool minor;
};
// Em and E share root 40 and differ only in the third that the arpeggio uses.
constexpr Chord Am{45, true}, F{41, false}, C{48, false}, G{43, false}, Dm{50, true}, Em{40, true}, E{40, false};

struct Note {
    int step, length, midi;
};

// Equal temperament with MIDI 69 at 440 Hz; 12 steps double the frequency, so 57 gives 220 Hz and
// 81 gives 880 Hz.
double midiFreq(double m) { return 440.0 * std::pow(2.0, (m - 69) / 12.0); }

struct Mix {
    Buffer left, right;
    Mix() : left(static_cast<size_t>(Bars) * BarSteps * Step, 0.0f), right(left.size(), 0.0f) {}
    // Equal-power pan: the gains are sqrt(1 − pan) and sqrt(pan), so pan 0.5 sends about 0.707 to
    // each side.
    void add(size_t i, double v, double pan) {  // pan 0 = left, 1 = right
        // Samples past the end are dropped, which cuts the release tails and echoes of the final
        // notes.
        if (i >= left.size()) return;
        left[i] += static_cast<float>(v * std::sqrt(1 - pan));
        right[i] += static_cast<float>(v * std::sqrt(pan));
    }
};

enum class Wave { Pulse25, Pulse12, Triangle };

// One note with attack, decay to sustain and a release after its length; the
// release runs past the note so notes join without clicks.
void playNote(Mix& mix, int startStep, double lengthSteps, double midi, Wave wave, double level, double pan,
              double vibrato, double echoPan = -1) {
    size_t start = static_cast<size_t>(startStep) * Step;
    // The hold is in seconds. A 4-step melody note is played as 3.7 steps, and 3.7 × 4725 / 44100
    // ≈ 0.396 s.
    double hold = lengthSteps * Step / Rate;
    double release = 0.04;
    double f = midiFreq(midi);
    size_t n = static_cast<size_t>((hold + release) * Rate);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / Rate;
        // Vibrato starts 120 ms in, at 5.5 Hz. Its depth is a fraction of the frequency, so 0.012
        // swings the pitch by ±1.2 %.
        double vib = t > 0.12 ? 1 + vibrato * std::sin(2 * M_PI * 5.5 * (t - 0.12)) : 1;
        // Phase grows by cycles per sample, so a changing vib bends the pitch without jumps in the
        // wave.
        phase += f * vib / Rate;
        double v;
        switch (wave) {
        case Wave::Pulse25: v = squareWave(phase, 0.25); break;
        case Wave::Pulse12: v = squareWave(phase, 0.125); break;
        default: v = triangleWave(phase); break;
        }
        // A 4 ms linear attack, then a decay from 1.0 toward 0.7. At 100 ms the level is 0.7 +
        // 0.3·e⁻¹ ≈ 0.81.
        double env = std::min(1.0, t / 0.004) * (0.7 + 0.3 * std::exp(-t * 10));
        if (t > hold) env *= std::max(0.0, 1 - (t - hold) / release);
        mix.add(start + i, v * env * level, pan);
        // A negative echoPan disables the echo. Otherwise a copy at 0.3 of the level lands 3 steps
        // (14,175 samples, about 0.32 s) later at echoPan.
        if (echoPan >= 0) mix.add(start + i + 3 * Step, v * env * level * 0.3, echoPan);
    }
}

void kick(Mix& mix, int step, double level) {
    size_t start = static_cast<size_t>(step) * Step;
    double phase = 0;
    for (size_t i = 0; i < static_cast<size_t>(0.18 * Rate); ++i) {
        double t = static_cast<double>(i) / Rate;
        // The pitch falls from 158 Hz toward 48 Hz and is mostly settled after about 100 ms.
        phase += (48 + 110 * std::exp(-t * 30)) / Rate;
        double env = std::min(1.0, t / 0.002) * std::exp(-t * 18);
        mix.add(start + i, sineWave(phase) * env * level, 0.5);
    }
}

void snare(Mix& mix, Rng& rng, int step, double level) {
    size_t start = static_cast<size_t>(step) * Step;
    OnePoleHigh hp;
    double phase = 0;
    for (size_t i = 0; i < static_cast<size_t>(0.16 * Rate); ++i) {
        double t = static_cast<double>(i) / Rate;
        phase += 185 / static_cast<double>(Rate);
        double env = std::min(1.0, t / 0.001) * std::exp(-t * 22);
        // High-passed noise from a fresh filter per hit, plus a 185 Hz triangle body that fades
        // faster. The shared rng gives each hit different noise.
        double v = hp.run(rng.uniform() * 2 - 1, 1200, Rate) * 0.8 + triangleWave(phase) * 0.5 * std::exp(-t * 30);
        mix.add(start + i, v * env * level, 0.45);
    }
}

void hat(Mix& mix, Rng& rng, int step, double level, bool open) {
    size_t start = static_cast<size_t>(step) * Step;
    OnePoleHigh hp;
    // An open hat lasts 0.2 s with a slow decay; a closed one lasts 0.05 s with a fast decay.
    double decay = open ? 14 : 60;
    for (size_t i = 0; i < static_cast<size_t>((open ? 0.2 : 0.05) * Rate); ++i) {
        double t = static_cast<double>(i) / Rate;
        double env = std::min(1.0, t / 0.001) * std::exp(-t * decay);
        mix.add(start + i, hp.run(rng.uniform() * 2 - 1, 7000, Rate) * env * level, 0.62);
    }
}

// --- the score ----------------------------------------------------------------------

const Note MelodyA[] = {
    {0, 4, 76},   {4, 2, 81},   {6, 2, 79},   {8, 4, 76},   {12, 2, 72},  {14, 2, 74},  {16, 4, 72},
    {20, 2, 69},  {22, 2, 72},  {24, 6, 77},  {30, 2, 76},  {32, 4, 79},  {36, 2, 76},  {38, 2, 72},
    {40, 2, 79},  {42, 2, 81},  {44, 4, 79},  {48, 6, 74},  {54, 2, 71},  {56, 4, 74},  {60, 2, 79},
    {62, 2, 77},  {64, 4, 76},  {68, 2, 81},  {70, 2, 83},  {72, 4, 84},  {76, 2, 83},  {78, 2, 81},
    {80, 4, 81},  {84, 2, 77},  {86, 2, 81},  {88, 6, 84},  {94, 2, 81},  {96, 2, 79},  {98, 2, 76},
    {100, 2, 79}, {102, 2, 84}, {104, 4, 83}, {108, 4, 79}, {112, 4, 74}, {116, 4, 79}, {120, 8, 83},
};
// One chord per bar. Each chord array has as many entries as its section's bars, since arrange
// reads sec.chords[b] for every b below bars.
const Chord ChordsA[] = {Am, F, C, G, Am, F, C, G};

const Note MelodyB[] = {
    {0, 6, 81},  {6, 2, 79},   {8, 4, 77},   {12, 4, 76},  {16, 6, 74},  {22, 2, 76},  {24, 8, 79},
    {32, 2, 76}, {34, 2, 79},  {36, 4, 83},  {40, 2, 81},  {42, 2, 79},  {44, 4, 76},  {48, 12, 81},
    {64, 6, 84}, {70, 2, 83},  {72, 4, 81},  {76, 4, 77},  {80, 6, 79},  {86, 2, 81},  {88, 8, 83},
    {96, 4, 80}, {100, 4, 83}, {104, 8, 88}, {112, 4, 86}, {116, 4, 83}, {120, 8, 80},
};
const Chord ChordsB[] = {F, G, Em, Am, F, G, E, E};

const Note MelodyC[] = {
    {0, 8, 77},  {8, 8, 81},  {16, 16, 76}, {32, 8, 84}, {40, 8, 81},  {48, 8, 83},   {56, 8, 80},
    {64, 8, 74}, {72, 8, 77}, {80, 16, 81}, {96, 8, 77}, {104, 8, 84}, {112, 16, 83},
};
const Chord ChordsC[] = {Dm, Am, F, E, Dm, Am, F, E};

const Chord ChordsIntro[] = {Am, F, C, G};
const Chord ChordsOutro[] = {Am, F, G, Am};

enum class Drums { None, Light, Full, Half, Fill };

struct Section {
    const Chord* chords;
    int bars;
    const Note* melody;
    int melodyCount;
    int transpose;  // semitones added to the melody
    bool harmony;   // a second lead a third below
    Drums drums;
};

// Gives an array's length at compile time, so each melodyCount matches the array it is paired
// with.
template <size_t N>
constexpr int count(const Note (&)[N]) {
    return static_cast<int>(N);
}

void arrange(Mix& mix) {
    // The seed is fixed, so the drum noise repeats on every run. That noise also depends on the
    // order in which snares and hats draw from rng.
    Rng rng(2024);
    const Section song[] = {
        {ChordsIntro, 4, nullptr, 0, 0, false, Drums::Light},
        {ChordsA, 8, MelodyA, count(MelodyA), 0, false, Drums::Full},
        {ChordsB, 8, MelodyB, count(MelodyB), 0, false, Drums::Full},
        {ChordsA, 8, MelodyA, count(MelodyA), 0, true, Drums::Full},
        {ChordsC, 8, MelodyC, count(MelodyC), 0, false, Drums::Half},
        {ChordsB, 8, MelodyB, count(MelodyB), 0, true, Drums::Full},
        {ChordsA, 8, MelodyA, count(MelodyA), 0, true, Drums::Full},
        {ChordsOutro, 4, nullptr, 0, 0, false, Drums::Light},
    };
    // The running bar is advanced by the bar loop below. The melody loop must therefore run first,
    // while bar still marks the section's first bar.
    int bar = 0;
    for (const Section& sec : song) {
        int base = bar * BarSteps;
        for (int k = 0; k < sec.melodyCount; ++k) {
            const Note& n = sec.melody[k];
            // The lead is a 25 % pulse, shortened by 0.3 steps (about 32 ms) so that the 40 ms
            // release bridges into the next note.
            playNote(mix, base + n.step, n.length - 0.3, n.midi + sec.transpose, Wave::Pulse25, 0.22, 0.45, 0.012, 0.8);
            if (sec.harmony) {
                // A diatonic third below, kept in A minor (G sharp over E chords).
                int m = n.midi + sec.transpose, below = m - 3;
                static const int scale[] = {0, 2, 3, 5, 7, 8, 10};  // A minor from A
                for (int d = 3; d <= 4; ++d) {
                    // This is the pitch class above A (57); adding 120 keeps the left side of %
                    // non-negative. For 76: d = 3 gives 73, class 4, outside the scale; d = 4
                    // gives 72, class 3, so the harmony plays 72.
                    int c = (m - d - 57 + 120) % 12;
                    bool inScale = false;
                    for (int s : scale) inScale |= s == c;
                    if (inScale) {
                        below = m - d;
                        break;
                    }
                }
                // If neither third below is in the scale, below keeps m − 3.
                playNote(mix, base + n.step, n.length - 0.3, below, Wave::Pulse12, 0.09, 0.7, 0.01);
            }
        }
        for (int b = 0; b < sec.bars; ++b, ++bar) {
            const Chord& ch = sec.chords[b];
            int s0 = bar * BarSteps;
            bool last = bar == Bars - 1;
            int third = ch.minor ? 3 : 4;
            // Arpeggio: root, third, fifth, octave on sixteenths, an octave above the bass.
            const int arp[4] = {0, third, 7, 12};
            // Half-time sections have sparser drums, so the arpeggio is raised from 0.065 to 0.09.
            double arpLevel = sec.drums == Drums::Half ? 0.09 : 0.065;
            if (last) {
                // The closing chord rings out and dies before the loop starts again.
                for (int k = 0; k < 3; ++k) playNote(mix, s0, 12, ch.root + 24 + arp[k], Wave::Pulse12, 0.06, 0.3, 0.0);
                playNote(mix, s0, 12, ch.root, Wave::Triangle, 0.3, 0.5, 0.0);
                kick(mix, s0, 0.6);
                continue;
            }
            // arp[s % 4] cycles four times per bar, at root + 24 plus the interval.
            for (int s = 0; s < BarSteps; ++s)
                playNote(mix, s0 + s, 0.8, ch.root + 24 + arp[s % 4], Wave::Pulse12, arpLevel, 0.28, 0.0);
            // Bass: an eighth-note line of root, octave and fifth.
            const int bassLine[8] = {0, 0, 12, 0, 0, 7, 12, 7};
            for (int e = 0; e < 8; ++e)
                playNote(mix, s0 + e * 2, 1.6, ch.root + bassLine[e], Wave::Triangle, 0.32, 0.5, 0.0);
            // Drums.
            bool fillBar = sec.drums == Drums::Half && b == sec.bars - 1;
            for (int s = 0; s < BarSteps; ++s) {
                int at = s0 + s;
                switch (sec.drums) {
                case Drums::Light:
                    if (s % 8 == 0) kick(mix, at, 0.7);
                    // Hat level rises across each four bars: bar % 4 = 0 gives 0.05 and 3 gives
                    // 0.07.
                    if (s % 2 == 0) hat(mix, rng, at, 0.05 + 0.02 * (bar % 4) / 3.0, false);
                    break;
                case Drums::Full:
                    // The step-14 kick falls only on odd bars of the section, making a two-bar
                    // pattern.
                    if (s == 0 || s == 6 || s == 8 || (s == 14 && b % 2)) kick(mix, at, 0.8);
                    if (s == 4 || s == 12) snare(mix, rng, at, 0.32);
                    if (s % 2 == 0) hat(mix, rng, at, s == 14 ? 0.06 : 0.07, s == 14);
                    break;
                case Drums::Half:
                    // The roll rises from 0.08 on step 0 to 0.08 + 0.018 × 15 = 0.35 on step 15.
                    if (fillBar) {
                        snare(mix, rng, at, 0.08 + 0.018 * s);  // a rising roll into the next section
                    } else {
                        if (s == 0) kick(mix, at, 0.75);
                        if (s == 8) snare(mix, rng, at, 0.25);
                        if (s % 4 == 2) hat(mix, rng, at, 0.06, false);
                    }
                    break;
                default: break;
                }
            }
        }
    }
}

}  // namespace

void makeMusic(Output& out) {
    Mix mix;
    arrange(mix);
    // One gain for both channels keeps the stereo image; -3 dBFS leaves the MP3
    // encoder room so decoded peaks stay under -1 dBFS.
    float peak = 0;
    for (size_t i = 0; i < mix.left.size(); ++i)
        peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    // The peak is taken over both channels. If the mix is all zero, the gain stays 1 rather than
    // dividing by zero.
    float gain = peak > 0 ? static_cast<float>(dbToLinear(-3.0) / peak) : 1.0f;
    for (size_t i = 0; i < mix.left.size(); ++i) {
        mix.left[i] *= gain;
        mix.right[i] *= gain;
    }
    // The first beat swells in over 60 ms, so the loop's joint has no hard edge.
    fadeEnds(mix.left, Rate, 0.06, 0.05);
    fadeEnds(mix.right, Rate, 0.06, 0.05);
    out.add("ZV_Music.mp3", Method::Plain, encodeMp3(mix.left, mix.right, Rate));
}

}  // namespace assetgen
