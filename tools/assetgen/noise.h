// Value noise that repeats vertically: at every octave the lattice has a whole
// number of cells per unit of v, so noise(u, v) == noise(u, v + 1).
#pragma once
#include <cmath>
#include <cstdint>

namespace assetgen {

class PeriodicNoise {
public:
    PeriodicNoise(std::uint64_t seed, int cellsPerUnit) : seed_(seed), cells_(cellsPerUnit) {}

    // Fractal sum of `octaves` layers, scaled to about 0..1.
    double fbm(double u, double v, int octaves) const {
        double sum = 0, amp = 0.5, norm = 0;
        int cells = cells_;
        for (int o = 0; o < octaves; ++o) {
            // Each octave is shifted so the lattices do not line up into a visible grid.
            sum += amp * layer(u * cells + 0.37 * o + 0.11, v * cells + 0.61 * o + 0.29, cells, o);
            norm += amp;
            amp *= 0.5;
            cells *= 2;
        }
        return sum / norm;
    }

private:
    double layer(double x, double y, int period, int octave) const {
        double fx = std::floor(x), fy = std::floor(y);
        long ix = static_cast<long>(fx), iy = static_cast<long>(fy);
        double tx = smooth(x - fx), ty = smooth(y - fy);
        double a = at(ix, iy, period, octave), b = at(ix + 1, iy, period, octave);
        double c = at(ix, iy + 1, period, octave), d = at(ix + 1, iy + 1, period, octave);
        return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
    }
    static double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    double at(long ix, long iy, int period, int octave) const {
        long wy = ((iy % period) + period) % period;
        std::uint64_t h = seed_ * 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(ix) * 0xC2B2AE3D27D4EB4Full) ^
                          (static_cast<std::uint64_t>(wy) * 0x165667B19E3779F9ull) ^ (octave * 0x27D4EB2F165667C5ull);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return (h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
    }
    std::uint64_t seed_;
    int cells_;
};

}  // namespace assetgen
