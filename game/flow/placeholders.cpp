// Empty bodies until the screens' own arrive.
#include "game/flow/high_scores.h"

void CheckHighScoreFile() {}
void EnterHighScore() {}
void ShowHighScores() {}
