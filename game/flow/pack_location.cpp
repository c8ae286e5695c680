/*
 * Finds the game's asset pack. It looks in the current directory, then beside the program, then in
 * the install prefix's share folder. When none holds it, the error message names the folders that
 * were searched.
 */
#include "game/flow/pack_location.h"

#include <filesystem>

const char* const kPackFileName = "ZV.ZPK";

namespace {

String CurrentFolderText() {
    String dir = GetCurrentDir();
    // An empty directory name is replaced by words for the message.
    return dir.Length() ? dir : String("the current directory");
}

}  // namespace

String InstalledPackPath() {
    String folder = GetProgramFolder();
    if (!folder.Length()) return String();
    // For example, a program folder of /usr/games/ gives /usr/games/../share/zelvorin/ZV.ZPK,
    // which normalises to /usr/share/zelvorin/ZV.ZPK.
    std::filesystem::path path = std::filesystem::path(folder.Text()) / "../share/zelvorin" / kPackFileName;
    return String(path.lexically_normal().c_str());
}

bool IsInstalledGame() {
    String installed = InstalledPackPath();
    return installed.Length() && GetFileType(installed) == 1;
}

String FindGamePack() {
    if (GetFileType(kPackFileName) == 1) return kPackFileName;
    String beside = GetProgramFolder() + kPackFileName;
    // With no program folder, the joined path would be the bare name that was already tried.
    if (GetProgramFolder().Length() && GetFileType(beside) == 1) return beside;
    if (IsInstalledGame()) return InstalledPackPath();
    return String();
}

String MissingPackMessage() {
    String folder = GetProgramFolder();
    String message = String("Cannot find the game's data file ") + kPackFileName + " in " + CurrentFolderText();
    if (folder.Length()) {
        String installed = InstalledPackPath();
        // The share folder is the directory part of the installed pack path.
        std::string shareFolder = std::filesystem::path(installed.Text()).parent_path().string();
        message += String(" or in ") + folder + " or in " + shareFolder.c_str();
    }
    return message;
}
