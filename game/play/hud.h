#pragma once

// The heads-up display along the lower edge: lives, score, charge meter and kill counts.
void DrawHud();
