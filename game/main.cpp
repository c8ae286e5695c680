// Zelvorin: the program entry reads the command line, then hands the game's whole life to
// the engine.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/kestrix.h"
#include "game/flow/game_main.h"
#include "game/flow/launch.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (std::optional<int> status = PrepareLaunch(args, stdout, stderr)) return *status;
    return KestrixMain(argc, argv, GameMain);
}
