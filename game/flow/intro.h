#pragma once

// The intro video, then the title picture; a typed key, a click or the first joystick
// button skips each.
void PlayIntro();
