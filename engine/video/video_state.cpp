/*
 * Defines the one VideoState that all video functions share.
 */
#include "engine/video/video_state.h"

VideoState gVideo;
