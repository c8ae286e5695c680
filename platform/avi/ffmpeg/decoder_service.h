#pragma once

namespace avi {

// The decoder program's work (platform/avi/decoder_protocol.h): opens the video at `path`,
// answers on `socketFd` and draws the frames asked for into the buffer shared through
// `frameFd`. Returns the program's exit status: 0 when the game hung up, 1 when the video
// was refused or the socket failed.
int ServeVideo(const char* path, int socketFd, int frameFd);

}  // namespace avi
