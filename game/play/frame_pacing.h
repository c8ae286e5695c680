#pragma once

// Waits until a whole game frame, 1/30 s, has passed since the previous wait: the engine's
// WaitFrameTime at the game's one frame time. Game rules advance one step per frame however
// long the frame took; a slow machine runs the game slower, never with larger steps.
void WaitGameFrame();
