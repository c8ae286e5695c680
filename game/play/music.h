#pragma once

// M pauses the music where it is, or lets it go on.
void ToggleMusicOnKey();
