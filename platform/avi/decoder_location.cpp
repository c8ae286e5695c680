#include "platform/avi/decoder_location.h"

#include <unistd.h>

#include "platform/avi/decoder_protocol.h"

namespace avi {

std::vector<std::string> DecoderProgramCandidates(const std::string& programDirectory) {
    if (programDirectory.empty()) return {};
    const std::string name = kDecoderProgram;
    return {
        programDirectory + name,
        programDirectory + "../libexec/zelvorin/" + name,
        programDirectory + "../libexec/kestrix/" + name,
    };
}

std::string FindDecoderProgram(const std::string& programDirectory) {
    for (const std::string& candidate : DecoderProgramCandidates(programDirectory))
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return "";
}

}  // namespace avi
