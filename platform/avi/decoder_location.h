#pragma once
#include <string>
#include <vector>

namespace avi {

// Where the decoder program may be, in the order they are tried: the file named by
// KESTRIX_AVI_DECODER, beside the running program (a build tree, a copied folder), then
// the private program folders of the install prefix the program is in, the game's and the
// engine's, last the folder the engine was configured to install it into and the Debian
// package's. `programDirectory` ends in '/'.
std::vector<std::string> DecoderProgramCandidates(const std::string& programDirectory);

// The first candidate that is an executable file; "" when none is.
std::string FindDecoderProgram(const std::string& programDirectory);

}  // namespace avi
