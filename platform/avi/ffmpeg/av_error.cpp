/*
 * Gives FFmpeg failures FFmpeg's own text as the reason in os::LastError, and mutes FFmpeg's
 * logging process-wide.
 */
#include "platform/avi/ffmpeg/av_error.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "platform/os/last_error.h"

namespace avi {

void SetAvError(const std::string& what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    os::SetLastError(what + ": " + text);
}

void SilenceFfmpegLog() { av_log_set_level(AV_LOG_QUIET); }

}  // namespace avi
