#pragma once

namespace os {

// True when a display is there to show a window or a box on.
bool HasDisplay();
// A modal box with one OK button and no owner window; returns at once without a display
// or during a scripted test run.
void ShowMessageBox(const char* caption, const char* text);

}  // namespace os
