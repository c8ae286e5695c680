#include "engine/util/random.h"

#include <algorithm>

#include "engine/util/util_state.h"

void SeedRandom(uint32_t seed) {
    RandomGenerator& r = gUtil.random;
    r.engine.seed(seed);  // state[j] = 1812433253 * (s ^ (s >> 30)) + j, as MT19937 defines
    r.left = 1;
    r.seeded = true;
}

uint32_t Random32() {
    RandomGenerator& r = gUtil.random;
    if (--r.left == 0) {
        // std::mt19937 regenerates its 624 words on this same call; the counters mirror it.
        if (!r.seeded) {
            SeedRandom(5489);
        }
        r.left = 624;
        r.next = 0;
    }
    ++r.next;
    return static_cast<uint32_t>(r.engine());
}

double RandomUnit() { return static_cast<double>(Random32()) * (1.0 / 4294967296.0); }

uint32_t RandomInt(uint32_t n) { return n == 0 ? 0 : Random32() % n; }

int32_t RandomRange(int32_t a, int32_t b) {
    int32_t lo = std::min(a, b);
    int32_t hi = std::max(a, b);
    if (lo == hi) {
        return lo;
    }
    // Unsigned arithmetic: the span of the widest range does not fit a signed 32-bit value.
    uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + Random32() % span);
}

float RandomFloat(float x) {
    if (x == 0.0f) {
        return 0.0f;
    }
    return static_cast<float>(x * RandomUnit());
}

float RandomFloatRange(float a, float b) {
    float lo = std::min(a, b);
    float hi = std::max(a, b);
    if (lo == hi) {
        return lo;
    }
    return lo + RandomFloat(hi - lo);
}
