// kestrix-avi-decoder: decodes one AVI video for the game, in a process of its own, so that
// FFmpeg's libraries never load into the game and a damaged file can only end this program.
// Started by platform/avi/video_file.cpp; see platform/avi/decoder_protocol.h.
#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>

#include "platform/avi/decoder_protocol.h"
#include "platform/avi/ffmpeg/decoder_service.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "%s: started by the game to decode one AVI video; not for use on its own\n",
                     avi::kDecoderProgram);
        return 2;
    }
    // Ends with the game even while FFmpeg is stuck in a damaged file.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return avi::ServeVideo(argv[1], avi::kDecoderSocketFd, avi::kDecoderFrameFd);
}
