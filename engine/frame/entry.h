#pragma once

/// @file
/// The program entry a game's main function hands over to.

/// The program entry: stores the command line, clears the keys, runs the game's entry
/// sequence, then shuts the engine down and destroys the window. Returns the exit code 0.
int KestrixMain(int argc, char** argv, void (*gameMain)());
