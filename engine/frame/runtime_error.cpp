#include "engine/frame/runtime_error.h"

#include <cstdio>
#include <cstdlib>

#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "platform/os/message_box.h"

void RuntimeError(const String& message) {
    // A failure inside the shutdown below must not start the shutdown again.
    static bool inside = false;
    if (!inside) {
        inside = true;
        ShowMouseCursor();
        ShutdownEngine();
        DestroyDXWindow();
    }
    std::fprintf(stderr, "Runtime Error: %s\n", message.Text());
    std::fflush(stderr);
    os::ShowMessageBox("Runtime Error", message.Text());
    std::exit(1);
}
