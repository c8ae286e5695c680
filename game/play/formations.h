#pragma once
#include <cstdint>

// The fixed tables of the waves: 15 formations on a 5 by 7 grid and 4 dive patterns.

constexpr int32_t kFormationCount = 15;
constexpr int32_t kFormationRows = 5;
constexpr int32_t kFormationColumns = 7;
constexpr int32_t kDivePatternCount = 4;
constexpr int32_t kDivePatternLength = 60;
constexpr int32_t kDiveEnd = -1;

// Each cell 0 (empty) or an enemy type 1 to 3; rows top first.
extern const int8_t kFormations[kFormationCount][kFormationRows][kFormationColumns];
// Direction codes 0 to 8, ending with kDiveEnd.
extern const int8_t kDivePatterns[kDivePatternCount][kDivePatternLength];

// Movement of a direction code, 4 pixels per frame along each moving axis.
extern const int8_t kDirectionDx[9];
extern const int8_t kDirectionDy[9];
