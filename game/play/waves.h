#pragma once

// Waves: building the formation of the current wave number, and its intro screen.

// Builds the formation for gGame.waveNumber and runs its intro; does nothing once no
// lives are left.
void SetUpWave();
// The blocking 64-frame intro: the formation and the cannon fade in under "W A V E   n",
// and every third wave the next background fades in over the old one.
void PlayWaveIntro();
