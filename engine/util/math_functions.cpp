#include "engine/util/math_functions.h"

#include <cmath>

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// Real to 32-bit integer, truncating; values out of range (and NaN) give the most negative
// value, as the processor's own conversion does, instead of undefined behaviour.
int32_t Truncate(float x) {
    if (!(x > -2147483904.0f && x < 2147483648.0f)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(x);
}
}  // namespace

float Pi() { return 3.1415927f; }
float Floor(float x) { return std::floor(x); }
float Ceil(float x) { return std::ceil(x); }

int32_t AbsInt(int32_t n) {
    // Negated in unsigned arithmetic: two's complement leaves the most negative value as is.
    return n <= 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n;
}

float AbsFloat(float x) { return x > 0.0f ? x : -x; }

int32_t SignInt(int32_t n) { return n == 0 ? 0 : (n < 0 ? -1 : 1); }

float SignFloat(float x) {
    if (x == 0.0f) {
        return 0.0f;
    }
    return x > 0.0f ? 1.0f : -1.0f;
}

int32_t Round(float x) {
    float a = std::fabs(x);
    float t = std::trunc(a);
    int32_t whole = Truncate(x);
    if (a - t < 0.5f) {
        return whole;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(whole) + static_cast<uint32_t>(Truncate(SignFloat(x))));
}

float SinDeg(float degrees) { return std::sin(degrees * kDegToRad); }
float CosDeg(float degrees) { return std::cos(degrees * kDegToRad); }
float TanDeg(float degrees) { return std::tan(degrees * kDegToRad); }
float ASinDeg(float x) { return std::asin(x) * kRadToDeg; }
float ACosDeg(float x) { return std::acos(x) * kRadToDeg; }
float ATanDeg(float x) { return std::atan(x) * kRadToDeg; }
float ATan2Deg(float y, float x) { return std::atan2(y, x) * kRadToDeg; }
float Sqrt(float x) { return std::sqrt(x); }
float Exp(float x) { return std::exp(x); }
float Log(float x) { return std::log(x); }
float Log10(float x) { return std::log10(x); }
