#pragma once
#include <cstdint>

/// @file
/// Scalar math on single-precision reals, angles in degrees.

/// 3.1415927.
float Pi();
/// The largest whole number not above x.
float Floor(float x);
/// The smallest whole number not below x.
float Ceil(float x);
/// |n|; the most negative value comes back unchanged.
int32_t AbsInt(int32_t n);
/// |x|.
float AbsFloat(float x);
/// -1, 0 or 1 by the sign of n.
int32_t SignInt(int32_t n);
/// -1, 0 or 1 by the sign of x; 0 for either zero.
float SignFloat(float x);
/// x rounded half away from zero.
int32_t Round(float x);
/// Sine of an angle in degrees.
float SinDeg(float degrees);
/// Cosine of an angle in degrees.
float CosDeg(float degrees);
/// Tangent of an angle in degrees.
float TanDeg(float degrees);
/// Arc sine in degrees; NaN outside -1..1.
float ASinDeg(float x);
/// Arc cosine in degrees; NaN outside -1..1.
float ACosDeg(float x);
/// Arc tangent in degrees.
float ATanDeg(float x);
/// The angle of (x, y) in degrees, -180 to 180.
float ATan2Deg(float y, float x);
/// Square root; NaN for negatives.
float Sqrt(float x);
/// e to the power x.
float Exp(float x);
/// Natural logarithm; NaN for negatives, minus infinity for 0.
float Log(float x);
/// Base-10 logarithm; NaN for negatives, minus infinity for 0.
float Log10(float x);
