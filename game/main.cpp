// Zelvorin: the program entry hands the game's whole life to the engine.
#include "engine/kestrix.h"
#include "game/flow/game_main.h"

int main(int argc, char** argv) { return KestrixMain(argc, argv, GameMain); }
