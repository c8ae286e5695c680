#include "platform/avi/decoder_location.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/avi/decoder_protocol.h"

namespace avi {

std::vector<std::string> DecoderProgramCandidates(const std::string& programDirectory) {
    const std::string name = kDecoderProgram;
    std::vector<std::string> candidates;
    // A decoder named in the environment comes before any guess.
    if (const char* named = std::getenv("KESTRIX_AVI_DECODER"); named && *named) candidates.push_back(named);
    if (!programDirectory.empty()) {
        candidates.push_back(programDirectory + name);
        candidates.push_back(programDirectory + "../libexec/zelvorin/" + name);
        candidates.push_back(programDirectory + "../libexec/kestrix/" + name);
    }
    // A game built against an installed engine may live anywhere: last, the folder the
    // engine was configured to install the decoder into, and the one the Debian package
    // installs it into (the package is made from a tree configured for another prefix).
    const std::string packaged = std::string("/usr/libexec/kestrix/") + name;
#ifdef KX_INSTALLED_DECODER_DIR
    const std::string configured = std::string(KX_INSTALLED_DECODER_DIR "/") + name;
    candidates.push_back(configured);
    if (configured != packaged) candidates.push_back(packaged);
#else
    candidates.push_back(packaged);
#endif
    return candidates;
}

std::string FindDecoderProgram(const std::string& programDirectory) {
    for (const std::string& candidate : DecoderProgramCandidates(programDirectory))
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return "";
}

}  // namespace avi
