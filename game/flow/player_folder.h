#pragma once
#include <cstdio>
#include <optional>
#include <string>

#include "engine/kestrix.h"

// Where the player's files (the high scores, the screenshots) go: --data-dir when given;
// for an installed game $XDG_DATA_HOME/zelvorin/, or ~/.local/share/zelvorin/ where that
// is unset or not absolute, as the XDG rules say; otherwise, as from the build tree, the
// current directory.

// The folder, ending in '/', or "" for the current directory; nullopt when an installed
// game finds neither an absolute XDG_DATA_HOME nor an absolute HOME.
std::optional<std::string> ChoosePlayerFolder(const std::string& dataDirOption, bool installed, const char* xdgDataHome,
                                              const char* home);

// Makes the folder (and its parents) and checks that a file can be made in it; false with
// one line on `err` when either fails. The run then goes on with the folder as it is, as
// in any directory that cannot be written.
bool PreparePlayerFolder(const std::string& folder, std::FILE* err);

void SetPlayerFolder(const std::string& folder);
const std::string& GetPlayerFolder();
// `name` in the player's folder.
String PlayerFilePath(const char* name);
