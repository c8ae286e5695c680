#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Before the engine starts: reads the command line and the environment, and sets up the
// run (start mode, recording, replay and trace files, the player's folder). Returns the
// exit status when the program is to end at once (help and version: 0 on `out`; a refused
// command line or replay: 2 on `err`), nullopt when the game is to run.
std::optional<int> PrepareLaunch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
