/*
 * Turns the command line and the environment into either an exit status or a prepared run. The
 * command line is parsed first. Refusal, help and version return before anything is set up.
 * Otherwise, in order, this sets the start mode for the window system, fixes the record, replay
 * and trace files, and chooses, prepares and stores the player's folder.
 */
#include "game/flow/launch.h"

#include <cstdlib>

#include "game/flow/command_line.h"
#include "game/flow/pack_location.h"
#include "game/flow/player_folder.h"
#include "game/play/replay.h"

namespace {

// A non-empty option wins. Otherwise the environment variable is used, and an unset one gives "".
std::string OptionOrVariable(const std::string& option, const char* variable) {
    if (!option.empty()) return option;
    const char* value = std::getenv(variable);
    return value ? value : "";
}

}  // namespace

std::optional<int> PrepareLaunch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    const CommandLine line = ParseCommandLine(args);
    switch (line.action) {
    case CommandLine::Action::Refuse:
        std::fprintf(err, "zelvorin: %s\n%s", line.error.c_str(), UsageText().c_str());
        // The error line comes first, then the usage text, both on err.
        return 2;
    case CommandLine::Action::ShowHelp: std::fputs(UsageText().c_str(), out); return 0;
    case CommandLine::Action::ShowVersion: std::fputs(VersionText().c_str(), out); return 0;
    case CommandLine::Action::Play: break;
    }

    // The window system reads the start mode from the environment when the window opens.
    if (line.startMode == StartMode::Window) setenv("KESTRIX_WINDOWED", "1", 1);
    // Any other start mode leaves KESTRIX_WINDOWED as the environment already has it.
    if (line.startMode == StartMode::FullScreen) setenv("KESTRIX_WINDOWED", "0", 1);

    RunFiles files{OptionOrVariable(line.recordFile, "ZELVORIN_RECORD"),
                   OptionOrVariable(line.replayFile, "ZELVORIN_REPLAY"),
                   OptionOrVariable(line.traceFile, "ZELVORIN_TRACE")};
    // Filled by PrepareRunFiles with the reason when it fails.
    std::string why;
    if (!PrepareRunFiles(files, why)) {
        std::fprintf(err, "zelvorin: cannot replay %s\n", why.c_str());
        return 2;
    }

    std::optional<std::string> folder =
        ChoosePlayerFolder(line.dataDir, IsInstalledGame(), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!folder) {
        std::fputs(
            "zelvorin: neither XDG_DATA_HOME nor HOME names an absolute folder; high scores and screenshots "
            "go to the current directory\n",
            err);
        // The empty folder means the current directory, so player files get bare names.
        folder = std::string();
    }
    // Its result does not stop the run: the folder is stored and used even when it could not be
    // made or written.
    PreparePlayerFolder(*folder, err);
    SetPlayerFolder(*folder);
    return std::nullopt;
}
