#pragma once
#include <cstdint>

// The name entry after a game that ended with this score in this (0-based) wave: a result
// that beats the eighth entry is asked for a name and stored. The table as stored is in
// gHighScores afterwards.
void EnterHighScoreFor(uint32_t score, int32_t waveNumber);
