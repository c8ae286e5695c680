#pragma once
// Shared by the files of platform/avi: FFmpeg's own words for a failure.
#include <string>

namespace avi {

// "what: FFmpeg's text for code" as the reason of the last failure.
void SetAvError(const std::string& what, int code);

// Keeps FFmpeg quiet: failures are reported through os::LastError, never printed.
void SilenceFfmpegLog();

}  // namespace avi
