#pragma once

// The high-score table in "HISCORES.DAT".
void CheckHighScoreFile();
void EnterHighScore();
void ShowHighScores();
