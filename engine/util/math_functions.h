#pragma once
#include <cstdint>

// Scalar math on single-precision reals, angles in degrees.
float Pi();
float Floor(float x);
float Ceil(float x);
int32_t AbsInt(int32_t n);  // the most negative value comes back unchanged
float AbsFloat(float x);
int32_t SignInt(int32_t n);
float SignFloat(float x);  // 0 for either zero
int32_t Round(float x);    // half away from zero
float SinDeg(float degrees);
float CosDeg(float degrees);
float TanDeg(float degrees);
float ASinDeg(float x);
float ACosDeg(float x);
float ATanDeg(float x);
float ATan2Deg(float y, float x);
float Sqrt(float x);
float Exp(float x);
float Log(float x);
float Log10(float x);
