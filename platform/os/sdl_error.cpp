/*
 * Records a failure reason, adding SDL's own error text when SDL has one set.
 */
#include "platform/os/sdl_error.h"

#include <SDL.h>

#include "platform/os/last_error.h"

namespace os {

void SetLastSdlError(const std::string& what) {
    const char* reason = SDL_GetError();
    SetLastError(reason && *reason ? what + ": " + reason : what);
}

}  // namespace os
