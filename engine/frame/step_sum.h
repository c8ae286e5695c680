#pragma once
// Adding one small time step to a float sum again and again, as a frame wait does on the
// test clock, without making every addition.
#include <cstdint>

// Adds `step` to `*sum` (each addition made in double and rounded to float, as
// `*sum += step` does) until the sum reaches `limit`; returns how many additions that took,
// leaving `*sum` exactly where those additions leave it. A step too small to move the sum
// would never reach the limit: that gives -1 and leaves the sum alone.
int64_t AddStepsUntil(float* sum, double step, float limit);
