/*
 * Turns the build's KX_INSTALLED_DECODER_DIRS list into program paths; with no such list defined,
 * the result is empty.
 */
#include "platform/avi/installed_decoder.h"

#include "platform/avi/decoder_protocol.h"

namespace avi {

std::vector<std::string> InstalledDecoderPrograms() {
    std::vector<std::string> programs;
#ifdef KX_INSTALLED_DECODER_DIRS
    for (const char* dir : {KX_INSTALLED_DECODER_DIRS}) programs.push_back(std::string(dir) + "/" + kDecoderProgram);
#endif
    return programs;
}

}  // namespace avi
