#include "platform/avi/decoder_location.h"

#include <unistd.h>

#include "platform/avi/decoder_protocol.h"

namespace avi {

std::vector<std::string> DecoderProgramCandidates(const std::string& programDirectory) {
    const std::string name = kDecoderProgram;
    std::vector<std::string> candidates;
    if (!programDirectory.empty())
        candidates = {
            programDirectory + name,
            programDirectory + "../libexec/zelvorin/" + name,
            programDirectory + "../libexec/kestrix/" + name,
        };
#ifdef KX_INSTALLED_DECODER_DIR
    // A game built against an installed engine may live anywhere: last, the folder the
    // engine itself was configured to install the decoder into.
    candidates.push_back(std::string(KX_INSTALLED_DECODER_DIR "/") + name);
#endif
    return candidates;
}

std::string FindDecoderProgram(const std::string& programDirectory) {
    for (const std::string& candidate : DecoderProgramCandidates(programDirectory))
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return "";
}

}  // namespace avi
