#pragma once
#include <cmath>
#include <cstdint>

// Real to pixel, truncated toward zero; values beyond the 32-bit range (or NaN) are pinned
// instead of being undefined.
inline int32_t TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}
