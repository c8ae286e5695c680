#pragma once
#include "platform/os/window.h"

namespace os {

// Cursor handles: the system arrow, or null for no cursor.
struct Cursor;
Cursor* ArrowCursor();
void DestroyCursor(Cursor* cursor);  // the shared arrow is never really freed
// Shows the cursor over the window, or hides it for null.
void SetCursor(Cursor* cursor);
bool IsCursorVisible();
// Moves the pointer to a back-buffer pixel of the window.
void WarpCursor(Window* window, int x, int y);

}  // namespace os
