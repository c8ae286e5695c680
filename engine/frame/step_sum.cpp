#include "engine/frame/step_sum.h"

#include <cfloat>
#include <cmath>

int64_t AddStepsUntil(float* sum, double step, float limit) {
    float s = *sum;
    int64_t steps = 0;
    while (s < limit) {
        const float next = float(double(s) + step);
        if (!(next > s)) return -1;
        // Between two powers of two floats lie on a uniform grid, and the double sum rounds
        // to that grid by the same amount every time, unless it falls exactly halfway between
        // two floats (then the last bit of s decides). Such steps are jumped over in bulk, as
        // long as the sum stays inside the range and below the limit.
        int exponent = 0;
        std::frexp(s, &exponent);  // s in [2^(exponent - 1), 2^exponent)
        const double top = std::ldexp(1.0, exponent);
        const double grid = std::ldexp(1.0, exponent - 24);
        const double added = (double(s) + step) - double(s);
        const double increment = double(next) - double(s);
        const bool halfway = std::fmod(added, grid) == grid / 2;
        if (s >= FLT_MIN && !halfway) {
            // Whole further steps that keep s + k * increment below the limit and the range.
            const double room = std::fmin(double(limit), top - increment) - double(s);
            const int64_t bulk = room > increment ? int64_t(std::floor(room / increment)) - 1 : 0;
            if (bulk > 0) {
                s = float(double(s) + double(bulk) * increment);
                steps += bulk;
                continue;
            }
        }
        s = next;
        ++steps;
    }
    *sum = s;
    return steps;
}
