#pragma once
#include <string>
#include <vector>

// The program's options. Each of --window/--fullscreen, --record, --replay and --trace
// stands for a variable of the environment and wins over it.
enum class StartMode { AsConfigured, Window, FullScreen };

struct CommandLine {
    enum class Action { Play, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Play;
    StartMode startMode = StartMode::AsConfigured;
    std::string recordFile, replayFile, traceFile, dataDir;  // "" when not given
    std::string error;                                       // why it was refused
};

// Reads the arguments (without the program's name). --opt VALUE and --opt=VALUE are the
// same; a later value of an option replaces an earlier one.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage, the environment's settings with their present values among them.
std::string UsageText();
std::string VersionText();
