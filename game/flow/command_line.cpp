/*
 * Parses the argument list into a CommandLine and builds the help and version texts. Plain flags
 * are matched first; anything else is looked up in kValueOptions and its value is stored through
 * that row's member pointer, so an option with a value needs only a row there and a field in
 * CommandLine. The first error ends the parse.
 */
#include "game/flow/command_line.h"

#include <algorithm>
#include <cstdlib>

#ifndef ZELVORIN_VERSION
// Builds that do not define the version still print a version line, "zelvorin unknown".
#define ZELVORIN_VERSION "unknown"
#endif

namespace {

struct ValueOption {
    const char* name;
    std::string CommandLine::*field;
    const char* what;  // the argument's name in messages
};

const ValueOption kValueOptions[] = {
    {"--record", &CommandLine::recordFile, "FILE"},
    {"--replay", &CommandLine::replayFile, "FILE"},
    {"--trace", &CommandLine::traceFile, "FILE"},
    {"--data-dir", &CommandLine::dataDir, "DIR"},
};

struct Setting {
    const char* name;
    const char* meaning;
};

const Setting kSettings[] = {
    {"KESTRIX_WINDOWED", "1: a window instead of full screen (--window, --fullscreen)"},
    {"KESTRIX_PRESENT", "gpu or surface: how frames reach the screen"},
    {"ZELVORIN_RECORD", "FILE: as --record"},
    {"ZELVORIN_REPLAY", "FILE: as --replay"},
    {"ZELVORIN_TRACE", "FILE: as --trace"},
    {"XDG_DATA_HOME", "the installed game keeps its files in $XDG_DATA_HOME/zelvorin"},
};

// Each error path goes through here, so a refused line carries only the action and the message,
// and values already parsed are dropped.
CommandLine Refused(std::string why) {
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.error = std::move(why);
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool window = false, fullScreen = false, help = false, version = false;
    // Flags only set booleans in the loop. Their conflict and precedence are settled after it, so
    // their order on the line does not matter.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            help = true;
            continue;
        }
        if (arg == "--version") {
            version = true;
            continue;
        }
        if (arg == "--window") {
            window = true;
            continue;
        }
        if (arg == "--fullscreen") {
            fullScreen = true;
            continue;
        }
        const ValueOption* option = nullptr;
        std::string value;
        bool valueGiven = false;
        for (const ValueOption& o : kValueOptions) {
            const std::string name = o.name;
            if (arg == name) {
                option = &o;
                // The separate form takes the next argument whatever it is, so "--record --window"
                // records to a file named --window. As the last argument it has no value and is
                // refused below.
                if (i + 1 < args.size()) {
                    value = args[++i];
                    valueGiven = true;
                }
            } else if (arg.compare(0, name.size() + 1, name + "=") == 0) {
                option = &o;
                value = arg.substr(name.size() + 1);
                valueGiven = true;
            }
            if (option) break;
        }
        if (!option) {
            // A lone "-" is not taken as an option and is reported as an unexpected argument.
            if (arg.size() > 1 && arg[0] == '-') return Refused("unknown option '" + arg + "'");
            return Refused("unexpected argument '" + arg + "'");
        }
        // Both a trailing "--record" and "--record=" get the option's own noun, e.g. "option
        // '--record' needs a FILE".
        if (!valueGiven || value.empty())
            return Refused(std::string("option '") + option->name + "' needs a " + option->what);
        line.*(option->field) = value;
    }
    if (window && fullScreen) return Refused("'--window' and '--fullscreen' cannot be given together");
    line.startMode = window ? StartMode::Window : fullScreen ? StartMode::FullScreen : StartMode::AsConfigured;
    // Help wins over version when both are given.
    if (help)
        line.action = CommandLine::Action::ShowHelp;
    else if (version)
        line.action = CommandLine::Action::ShowVersion;
    return line;
}

std::string UsageText() {
    std::string text =
        "Usage: zelvorin [OPTION]...\n"
        "Zelvorin, an arcade shooter: the cannon below, the waves above.\n"
        "\n"
        "  --window          start in a window\n"
        "  --fullscreen      start full screen (the default)\n"
        "  --record FILE     write the run's seed and every input event to FILE\n"
        "  --replay FILE     play such a recording back\n"
        "  --trace FILE      write one line of game state per frame of a game to FILE\n"
        "  --data-dir DIR    keep the high scores and screenshots in DIR\n"
        "  -h, --help        show this help and exit\n"
        "  --version         show the version and exit\n"
        "\n"
        "Settings from the environment (an option wins over its variable):\n";
    for (const Setting& s : kSettings) {
        std::string name = s.name;
        // Pads each name to 19 characters, or to its length plus two if that is longer, so the
        // meanings line up after the two-space indent.
        name.resize(std::max<size_t>(name.size() + 2, 19), ' ');
        text += "  " + name + s.meaning;
        const char* value = std::getenv(s.name);
        // An unset or empty variable shows no value.
        if (value && *value) text += std::string(" [now: ") + value + "]";
        text += "\n";
    }
    return text;
}

std::string VersionText() { return std::string("zelvorin ") + ZELVORIN_VERSION + "\n"; }
