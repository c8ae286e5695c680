#pragma once

// One whole game, from its start to the high-score entry after game over.
void RunGame();
