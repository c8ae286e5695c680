#pragma once

// Waits until a whole 1/30 s has passed since the previous wait: the engine's frame times
// are added up until they reach the frame. Game rules advance one step per frame however
// long the frame took; a slow machine runs the game slower, never with larger steps.
void WaitFrameTime();
