#include "game/flow/pack_location.h"

const char* const kPackFileName = "ZV.ZPK";

namespace {

String CurrentFolderText() {
    String dir = GetCurrentDir();
    return dir.Length() ? dir : String("the current directory");
}

}  // namespace

String FindGamePack() {
    if (GetFileType(kPackFileName) == 1) return kPackFileName;
    String beside = GetProgramFolder() + kPackFileName;
    if (GetProgramFolder().Length() && GetFileType(beside) == 1) return beside;
    return String();
}

String MissingPackMessage() {
    String folder = GetProgramFolder();
    String message = String("Cannot find the game's data file ") + kPackFileName + " in " + CurrentFolderText();
    if (folder.Length()) message += String(" or in ") + folder;
    return message;
}
