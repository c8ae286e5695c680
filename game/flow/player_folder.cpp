/*
 * Chooses, creates, checks and remembers the folder for player files. ChoosePlayerFolder picks the
 * path. PreparePlayerFolder creates it and probes it with a test file. SetPlayerFolder stores it
 * in gPlayerFolder with a trailing slash, and PlayerFilePath puts that in front of file names.
 * Until it is set, gPlayerFolder is empty and names stay bare, which means the current directory.
 */
#include "game/flow/player_folder.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string gPlayerFolder;

std::string WithSlash(std::string folder) {
    // Empty stays empty, because it means the current directory; "saves" becomes "saves/".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A null or relative value counts as unset, as the XDG rules require.
bool Absolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

std::optional<std::string> ChoosePlayerFolder(const std::string& dataDirOption, bool installed, const char* xdgDataHome,
                                              const char* home) {
    if (!dataDirOption.empty()) return WithSlash(dataDirOption);
    // Without the option, a game that is not installed uses the current directory and ignores the
    // environment.
    if (!installed) return std::string();
    // For example, XDG_DATA_HOME=/data gives /data/zelvorin/.
    if (Absolute(xdgDataHome)) return WithSlash(xdgDataHome) + "zelvorin/";
    if (Absolute(home)) return WithSlash(home) + ".local/share/zelvorin/";
    return std::nullopt;
}

bool PreparePlayerFolder(const std::string& folder, std::FILE* err) {
    // The current directory is neither created nor probed.
    if (folder.empty()) return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The is_directory check reports a file in the way when create_directories leaves ec clear.
    if (ec || !fs::is_directory(folder, ec)) {
        std::fprintf(err, "zelvorin: cannot make the folder %s for high scores and screenshots: %s\n", folder.c_str(),
                     ec ? ec.message().c_str() : "a file of that name is in the way");
        return false;
    }
    // Permission bits do not tell (root, read-only mounts, access lists): try a file.
    const fs::path probe = fs::path(folder) / ".zelvorin-write-check";
    // Opening the stream creates the probe file; success or failure of the open decides the
    // answer.
    bool writable = static_cast<bool>(std::ofstream(probe));
    // The probe is removed whatever the outcome, and a failure to remove it is ignored.
    fs::remove(probe, ec);
    if (!writable) {
        std::fprintf(err, "zelvorin: cannot write in the folder %s; high scores and screenshots are not kept\n",
                     folder.c_str());
        return false;
    }
    return true;
}

// The slash is added here too, so callers need not add it.
void SetPlayerFolder(const std::string& folder) { gPlayerFolder = WithSlash(folder); }

const std::string& GetPlayerFolder() { return gPlayerFolder; }

String PlayerFilePath(const char* name) { return String((gPlayerFolder + name).c_str()); }
