/*
 * Converts the platform's program directory into an engine String.
 */
#include "engine/frame/program_folder.h"

#include "platform/os/program_path.h"

String GetProgramFolder() { return String(os::ProgramDirectory().c_str()); }
