#include "engine/video/video_list.h"

// Videos arrive with the video player; until then there is never one to free.
void FreeAllVideos() {}
