#include "engine/frame/entry.h"

#include <cstring>
#include <string>

#include "engine/frame/frame_state.h"
#include "engine/frame/window.h"
#include "engine/graphics/device_setup.h"
#include "engine/input/input_devices.h"
#include "engine/net/network.h"
#include "platform/os/cursor.h"

namespace {

// The arguments as one text, as the system hands a program its command line: separated
// by spaces, an argument with a space in it between double quotes.
String JoinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        if (!line.empty()) line += ' ';
        bool quote = std::strchr(argv[i], ' ') != nullptr || argv[i][0] == '\0';
        if (quote) line += '"';
        line += argv[i];
        if (quote) line += '"';
    }
    return String(line.c_str());
}

}  // namespace

int KestrixMain(int argc, char** argv, void (*gameMain)()) {
    FrameState& f = gFrame;
    f.commandLine = JoinArguments(argc, argv);
    f.showCommand = kShowDefault;
    f.instance = nullptr;
    ClearKeyState();
    f.active = 1;

    if (gameMain) gameMain();

    ShutdownNetwork();
    ShutdownEngine();
    if (f.window) os::KillTimer(f.window, 0);
    os::DestroyCursor(f.cursor);
    f.cursor = nullptr;
    DestroyDXWindow();
    return 0;
}
